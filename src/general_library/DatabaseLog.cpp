// The database error log: a process's errors kept in GN_DLOGE, written at once (one row per
// log key, its text growing) or cached (one row per error, written in batches), the
// clearing of a session's log through the remote data server, and the dialect of the
// module's own connection.
#include "general_library/DatabaseLogParts.h"

#include "host/core/DataServer.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/Text.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Longest text a truncated entry may open a row with, counted in QString characters and including
// the bold code GrabarLog puts in front. An entry of 1500 characters is inserted as its first
// 1024, but is appended whole when its key already has a row.
constexpr int kLongitudError = 1024;
// Pending cached rows that trigger a write of the whole cache.
constexpr int kLoteCache = 50;

// The dialect of a driver name as a connection holds it; names it does not know get the
// generic ODBC answers.
std::unique_ptr<sql::Dialect> DialectoDe(const QString& driverName) {
  // MakeDialect answers null for a name it does not know. The second call replaces that null,
  // because the callers dereference the result without testing it.
  std::unique_ptr<sql::Dialect> d = sql::MakeDialect(driverName);
  return d ? std::move(d) : sql::MakeDialect(QString::fromLatin1(sql::kDriverOdbc));
}

// The rows of a log key, without waiting on writers where the server would.
QStringList LecturaGnDloge(const sql::Dialect& dialecto) {
  // The hint has to follow the table name, so it shares that line. User and program are compared
  // trimmed on both sides and raised, so padding or case in the stored codes does not hide a row.
  return {QStringLiteral("SELECT *"), QStringLiteral("FROM GN_DLOGE ") + dialecto.NoLockHint(),
          QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"),
          QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
          QStringLiteral("  AND UPPER(LTRIM(RTRIM(COD_USUA))) = UPPER(RTRIM(LTRIM(:PST_COD_USUA)))"),
          QStringLiteral("  AND UPPER(LTRIM(RTRIM(COD_PROG))) = UPPER(RTRIM(LTRIM(:PST_COD_PROG)))"),
          QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")};
}

// Decides who gives RMT_ERRO its value: true when the writer must supply it. A query without a
// connection answers false. The insert text, its parameters and the cached row must all follow
// this same answer, or a parameter would be set that the statement lacks.
bool NumeraFilasDelLog(const SQuery& q) {
  return q.Connection() && q.Connection()->Dialect().WritesLogRowNumber();
}

// Brings a user or program code to the form the count, update and delete conditions compare with:
// " ana " becomes "ANA". Some of those statements only raise the parameter, so the trimming has to
// happen here.
QString Clave(const QString& s) { return rtl::Trim(s).toUpper(); }

// Closes first, since an open result belongs to the text about to be replaced.
void SetLineas(SQuery& q, const QStringList& lineas) {
  q.Close();
  q.SetSQL(lineas);
}

}  // namespace

// Builds the log's own connection and its queries. DBGnLibre is initialised before the body runs,
// so the queries can take its address; InicLog later moves them to the caller's connection. The
// hooks keep a reference to the owner, which must therefore outlive these parts. QryGnDlogeIns
// gets no text here and cannot run before InicLog has given it one.
TDtmGnLibre::TDatabaseLog::TDatabaseLog(TDtmGnLibre& owner)
    : DBGnLibre(QString::fromLatin1(sql::kDriverSqlServer)) {
  DBGnLibre.AfterConnect = [&owner](SDatabase* sender) { owner.DBGnLibreAfterConnect(sender); };
  // Makes a named query on the given connection. QryTemporal is the one made with none, so it is
  // unusable until InicLog assigns the caller's.
  auto nueva = [this](const char* nombre, SDatabase* conexion) {
    auto q = std::make_unique<SQuery>(conexion);
    q->SetName(QString::fromLatin1(nombre));
    return q;
  };
  QryUpdGnDloge = nueva("QryUpdGnDloge", &DBGnLibre);
  QryGnProgr = nueva("QryGnProgr", &DBGnLibre);
  QryGnDlogeCount = nueva("QryGnDlogeCount", &DBGnLibre);
  QryGnDlogeIns = nueva("QryGnDlogeIns", &DBGnLibre);
  QryInsGnDloge = nueva("QryInsGnDloge", &DBGnLibre);
  QryInsGnDlogeCache = nueva("QryInsGnDlogeCache", &DBGnLibre);
  // A caller that closes its connection before the module goes still gets its pending
  // errors written (or told about), not dropped with the closing query.
  QryInsGnDlogeCache->BeforeConnectionClose = [&owner](SQuery&) { owner.AplicarLogCacheAlSalir(); };
  QryTemporal = nueva("QryTemporal", nullptr);

  QryGnProgr->SetSQL(QStringList{QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
                                 QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")});
  QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG")).SetDataType(data::TFieldType::String);
  // An aggregate without grouping returns one row even when nothing matches, so RegistrarLog can
  // read CONTEO without testing for an empty result. Its conditions have to stay equal to those of
  // the update, which relies on this count.
  QryGnDlogeCount->SetSQL(
      QStringList{QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO"),
                  QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"),
                  QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
                  QStringLiteral("  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
                  QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"),
                  QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")});
  // The design-time texts are the module's own connection's; InicLog gives the caller's.
  QryUpdGnDloge->SetSQL(SentenciaUpdGnDloge(DBGnLibre.Dialect()));
  QryInsGnDloge->SetSQL(LecturaGnDloge(DBGnLibre.Dialect()));
  // The false condition brings the columns without any stored row: the cache needs the field
  // layout to append to, not the log's history.
  QryInsGnDlogeCache->SetSQL(QStringList{
      QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"),
      QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
      QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"), QStringLiteral("RMT_THRD, TXT_ERRO"),
      QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE 1 = 0")});
  // A posted row now stays in memory until ApplyUpdates sends it to the table named below.
  QryInsGnDlogeCache->SetCachedUpdates(true);
  QryInsGnDlogeCache->SetUpdateTableName(QStringLiteral("GN_DLOGE"));
  // The server numbers the rows; only Oracle's writer gives the column itself.
  QryInsGnDlogeCache->SetAutoIncFields(QStringList{QStringLiteral("RMT_ERRO")});
}

// The body runs before the members are destroyed, so the hook is gone by the time the query and
// its connection close.
TDtmGnLibre::TDatabaseLog::~TDatabaseLog() {
  // The module has applied what was pending; its own connection closing now must not call
  // back into a module that is going.
  QryInsGnDlogeCache->BeforeConnectionClose = nullptr;
}

// InicLog walks this list to change connections. A query added to the parts must be added here
// too, or it would go on using the module's own connection.
std::vector<SQuery*> TDtmGnLibre::TDatabaseLog::SQueries() const {
  return {QryUpdGnDloge.get(), QryGnProgr.get(),         QryGnDlogeCount.get(), QryGnDlogeIns.get(),
          QryInsGnDloge.get(), QryInsGnDlogeCache.get(), QryTemporal.get()};
}

// Makes the parts at the first request, so a module that never touches the database log never
// builds them. The accessors below all come through here and may therefore be what creates them.
TDtmGnLibre::TDatabaseLog& TDtmGnLibre::DatabaseLogParts() {
  if (!databaseLog_) databaseLog_ = std::make_shared<TDatabaseLog>(*this);
  return *databaseLog_;
}

SDatabase& TDtmGnLibre::DBGnLibre() { return DatabaseLogParts().DBGnLibre; }
SQuery& TDtmGnLibre::QryUpdGnDloge() { return *DatabaseLogParts().QryUpdGnDloge; }
SQuery& TDtmGnLibre::QryGnProgr() { return *DatabaseLogParts().QryGnProgr; }
SQuery& TDtmGnLibre::QryGnDlogeCount() { return *DatabaseLogParts().QryGnDlogeCount; }
SQuery& TDtmGnLibre::QryGnDlogeIns() { return *DatabaseLogParts().QryGnDlogeIns; }
SQuery& TDtmGnLibre::QryInsGnDloge() { return *DatabaseLogParts().QryInsGnDloge; }
SQuery& TDtmGnLibre::QryInsGnDlogeCache() { return *DatabaseLogParts().QryInsGnDlogeCache; }
SQuery& TDtmGnLibre::QryTemporal() { return *DatabaseLogParts().QryTemporal; }

// Empty without an application object, because Qt needs one to know the path. For "Nomina.exe" the
// answer is "Nomina"; a name without that ending comes back as it is.
QString TDtmGnLibre::NombreEjecutable() {
  if (!QCoreApplication::instance()) return QString();
  const QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return rtl::ReplaceAllText(nombre, QStringLiteral(".exe"), QString());
}

// A numeric code is written without decimals or exponent, so 1205.0 reads "1205" in the log; other
// codes keep their own text.
QString TDtmGnLibre::TextoCodigo(const rtl::Variant& pVaCodigo) {
  return EsNumero(pVaCodigo) ? rtl::FormatFloat(QStringLiteral("0"), pVaCodigo.ToDouble())
                             : pVaCodigo.ToString();
}

// Starts a log in direct mode on the caller's connection. The queries keep using pDataBase after
// the return, so it has to live as long as entries are recorded. If the program lookup fails, the
// exception leaves before the session, the thread and the statement texts are set, and the log is
// not ready for entries.
void TDtmGnLibre::InicLog(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                          std::int32_t pInSessionID, SDatabase& pDataBase,
                          const QString& pStCodUsua, rtl::TDateTime pDtFecProc,
                          const QString& pStSqlQbe, std::int32_t pInThreadID) {
  Q_UNUSED(pStSqlQbe);
  // Direct writing is the starting mode; InicLogCache raises the flag again once this method has
  // succeeded.
  gBoCacheLogErrores = false;
  // A user already set wins over the parameter: with "ANA" in place, a call passing "LUIS" still
  // logs as "ANA".
  if (rtl::Trim(gStCodUsua).isEmpty()) gStCodUsua = pStCodUsua;
  gStCodProg = pStNomProg;
  gSmCodigoEmpresa = pSmCodigoEmpresa;
  gBoIndErro = false;
  InicLog();  // the client-side list, opened and emptied

  TDatabaseLog& partes = DatabaseLogParts();
  // Before the lookup below, which must already read the caller's database.
  for (SQuery* q : partes.SQueries()) q->SetConnection(&pDataBase);

  // A blank program name falls back to the executable's. Only when that is blank too does the
  // start fail, before the master is queried.
  if (rtl::Trim(gStCodProg).isEmpty()) gStCodProg = NombreEjecutable();
  if (rtl::Trim(gStCodProg).isEmpty())
    throw rtl::Exception(QStringLiteral(
        "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el "
        "maestro de programas."));
  SQuery& progr = *partes.QryGnProgr;
  try {
    progr.Close();
    progr.ParamByName(QStringLiteral("PSTCODPROG")).SetAsString(gStCodProg);
    // The master's spelling replaces the one given, since the search ignores case: "kardex" found
    // as "KARDEX  " is kept as "KARDEX".
    progr.Open();
    // A program missing from the master leaves the code empty; that is no error.
    gStCodProg = progr.IsEmpty()
                     ? QString()
                     : rtl::Trim(progr.FieldByName(QStringLiteral("COD_PROG")).AsString());
  } catch (...) {
    // The query is closed on the failing path as well, and the original exception goes on
    // unchanged.
    progr.Close();
    throw;
  }
  progr.Close();

  if (gDtFecProc != pDtFecProc) gDtFecProc = pDtFecProc;
  // The session number is what RMT_LOGP stores. With company, user, program and thread it forms
  // the key that decides whether an entry opens a row or extends one.
  gInRmtLogP = pInSessionID;
  gInRmtThrd = pInThreadID;

  // These texts depend on the dialect and are rebuilt for the caller's server. The cached query's
  // SELECT has no dialect part, so it is left alone.
  SetLineas(*partes.QryUpdGnDloge, SentenciaUpdGnDloge(pDataBase.Dialect()));
  SetLineas(*partes.QryGnDlogeIns, SentenciaInsGnDloge(pDataBase.Dialect()));
  SetLineas(*partes.QryInsGnDloge, LecturaGnDloge(pDataBase.Dialect()));
}

// The dialect made here lives until the call ends, which is enough because the lines are returned
// by value.
QStringList TDtmGnLibre::SentenciaUpdGnDloge(const QString& driverName) {
  return SentenciaUpdGnDloge(*DialectoDe(driverName));
}

QStringList TDtmGnLibre::SentenciaInsGnDloge(const QString& driverName) {
  return SentenciaInsGnDloge(*DialectoDe(driverName));
}

// The dialect supplies the assignment that adds the new text to what TXT_ERRO holds, as servers
// differ in how they join long texts. The conditions repeat those of QryGnDlogeCount, so the
// update reaches the row that was counted.
QStringList TDtmGnLibre::SentenciaUpdGnDloge(const sql::Dialect& dialecto) {
  QStringList upd{QStringLiteral(" UPDATE GN_DLOGE SET ")};
  upd << dialecto.AppendLine(QStringLiteral("TXT_ERRO"), QStringLiteral(":PST_TXT_ERRO"));
  upd << QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ")
      << QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP ")
      << QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ")
      << QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ")
      << QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ");
  return upd;
}

// Columns and values are two separate lists that must keep the same order. RMT_ERRO goes last in
// both, and only where the writer numbers the rows.
QStringList TDtmGnLibre::SentenciaInsGnDloge(const sql::Dialect& dialecto) {
  const bool ora = dialecto.WritesLogRowNumber();
  QStringList ins{QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "),
                  QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, "),
                  QStringLiteral("                       COD_PROG, FEC_PROC, "),
                  QStringLiteral("                       RMT_THRD, TXT_ERRO  ")};
  // The comma leads because the piece before it ends without one; with no RMT_ERRO the list then
  // closes correctly. The value list below does the same.
  if (ora) ins << QStringLiteral(", RMT_ERRO ");
  ins << QStringLiteral(") ")
      << QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ")
      << QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ")
      << QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, ")
      << QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
  if (ora) ins << QStringLiteral(", :PIN_RMT_ERRO ");
  ins << QStringLiteral(") ");
  return ins;
}

// Starts a log whose entries wait in memory and are written in batches. All the preparation is
// InicLog's.
void TDtmGnLibre::InicLogCache(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                               std::int32_t pInSessionID, SDatabase& pDataBase,
                               const QString& pStCodUsua, rtl::TDateTime pDtFecProc,
                               const QString& pStSqlQbe, std::int32_t pInThreadID) {
  InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe,
          pInThreadID);
  // Has to come after InicLog: the test below asks the cache's connection for its dialect, and
  // that connection has only now become the caller's.
  SQuery& cache = *DatabaseLogParts().QryInsGnDlogeCache;
  // On Oracle the writer gives RMT_ERRO itself (0); elsewhere the server fills it.
  if (NumeraFilasDelLog(cache))
    cache.SetAutoIncFields(QStringList());
  else
    cache.SetAutoIncFields(QStringList{QStringLiteral("RMT_ERRO")});
  // Raised last, so a start that throws leaves the log in direct mode.
  gBoCacheLogErrores = true;
}

// Sends the pending rows to GN_DLOGE. It does nothing when none is pending, so it can be called at
// any point, including twice in a row.
void TDtmGnLibre::AplicarLogCache() {
  SQuery& cache = *DatabaseLogParts().QryInsGnDlogeCache;
  if (!cache.UpdatesPending()) return;
  // The result counts the rows that failed. Only zero leads to CommitUpdates, which ends their
  // pending state.
  const int fallidas = cache.ApplyUpdates(-1);
  if (fallidas == 0) {
    cache.CommitUpdates();
    return;
  }
  // The rows stay pending for the next apply; the caller learns that they are not written.
  const QStringList& errores = cache.UpdateErrors();
  // The first server error is the message when there is one; otherwise the count is, as in "No se
  // escribieron 3 filas del log de errores".
  throw rtl::EDatabaseError(errores.isEmpty() ? QStringLiteral("No se escribieron %1 filas "
                                                               "del log de errores")
                                                    .arg(fallidas)
                                              : errores.first());
}

// Last attempt to write the pending rows, made while the cached query's connection closes. It
// looks at databaseLog_ directly because DatabaseLogParts would build the whole set just to find
// it empty.
void TDtmGnLibre::AplicarLogCacheAlSalir() noexcept {
  if (!databaseLog_) return;
  const SQuery& cache = *databaseLog_->QryInsGnDlogeCache;
  if (!cache.UpdatesPending()) return;
  // Taken before the attempt, so the message gives the number that was waiting when it began.
  const int pendientes = cache.ChangeCount();
  // Nobody is left to catch an error here: the rows are told about rather than dropped.
  try {
    // The method is noexcept: an exception escaping from here would end the program, so both
    // handlers turn it into a line on stderr.
    AplicarLogCache();
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "DtmGnLibre: %d filas pendientes del log de errores no se pudieron grabar: %s\n",
                 pendientes, e.what());
  } catch (...) {
    std::fprintf(stderr,
                 "DtmGnLibre: %d filas pendientes del log de errores no se pudieron grabar\n",
                 pendientes);
  }
}

// Common path of GrabarLog and GrabarLogQ2. In cached mode each entry becomes a row of its own. In
// direct mode the key's rows are counted first: none means an insert, otherwise the entry is
// appended to the existing text.
void TDtmGnLibre::RegistrarLog(const QString& entrada, bool cortar) {
  TDatabaseLog& partes = DatabaseLogParts();
  // The cut applies to text that opens a row, cached or direct. The update further down uses the
  // whole entry.
  const QString primera = cortar ? entrada.left(kLongitudError) : entrada;
  if (gBoCacheLogErrores) {
    SQuery& cache = *partes.QryInsGnDlogeCache;
    // Opened at the first entry and kept open, since the rows still to be written live in it.
    if (!cache.Active()) cache.Open();
    cache.Append();
    cache.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(gStCodUsua);
    cache.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(rtl::Now());
    cache.FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
    cache.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(gSmCodigoEmpresa);
    cache.FieldByName(QStringLiteral("RMT_LOGP")).SetAsInteger(gInRmtLogP);
    cache.FieldByName(QStringLiteral("COD_USUA")).SetAsString(gStCodUsua);
    cache.FieldByName(QStringLiteral("COD_PROG")).SetAsString(gStCodProg);
    cache.FieldByName(QStringLiteral("FEC_PROC")).SetAsDateTime(gDtFecProc);
    // Same test as in InicLogCache: the column is given a value exactly when it was taken off the
    // server-filled list.
    if (NumeraFilasDelLog(cache)) cache.FieldByName(QStringLiteral("RMT_ERRO")).SetAsInteger(0);
    cache.FieldByName(QStringLiteral("RMT_THRD")).SetAsInteger(gInRmtThrd);
    cache.FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(primera);
    cache.Post();
    // Checked after Post, so the new row counts: with 49 waiting, this entry makes 50 and all are
    // written at once. A failed write reaches the caller as EDatabaseError, without the prefix the
    // direct path adds.
    if (cache.ChangeCount() >= kLoteCache) AplicarLogCache();
    return;
  }

  // The handler covers the count and the write alike, so either failure arrives with the same
  // prefix.
  try {
    SQuery& conteo = *partes.QryGnDlogeCount;
    conteo.Close();
    conteo.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
    conteo.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
    // Searched in normalised form, while the insert below stores user and program as they were
    // set.
    conteo.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(Clave(gStCodUsua));
    conteo.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(Clave(gStCodProg));
    conteo.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
    conteo.Open();
    // Read before closing, because the field belongs to the open result.
    const std::int64_t filas = conteo.FieldByName(QStringLiteral("CONTEO")).Value().ToInt64();
    conteo.Close();

    // The first error of a key counts 0 and inserts its row; the second counts 1 and extends that
    // row's text.
    if (filas <= 0) {
      SQuery& ins = *partes.QryGnDlogeIns;
      ins.Close();
      ins.ParamByName(QStringLiteral("PST_ACT_USUA")).SetAsString(gStCodUsua);
      ins.ParamByName(QStringLiteral("PDT_ACT_HORA")).SetAsDateTime(rtl::Now());
      ins.ParamByName(QStringLiteral("PST_ACT_ESTA")).SetAsString(QStringLiteral("A"));
      ins.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
      ins.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
      ins.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(gStCodUsua);
      ins.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(gStCodProg);
      ins.ParamByName(QStringLiteral("PDT_FEC_PROC")).SetAsDateTime(gDtFecProc);
      // The statement has this parameter only where the dialect numbers the rows; InicLog built
      // the text with the same dialect answer.
      if (NumeraFilasDelLog(ins)) ins.ParamByName(QStringLiteral("PIN_RMT_ERRO")).SetAsInteger(0);
      ins.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
      ins.ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(primera);
      ins.ExecSQL();
    } else {
      SQuery& upd = *partes.QryUpdGnDloge;
      upd.Close();
      upd.ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(entrada);
      upd.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
      upd.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
      upd.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(Clave(gStCodUsua));
      upd.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(Clave(gStCodProg));
      upd.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
      upd.ExecSQL();
    }
  } catch (rtl::Exception& e) {
    // The same exception object is changed and rethrown, so its concrete type still reaches the
    // caller. Exceptions outside rtl::Exception pass without the prefix.
    e.SetMessage(QStringLiteral("Error GrabarLog: ") + e.Message());
    throw;
  }
}

// Records an error with its code in bold: code 1205 and message "Sin saldo" give "<b>1205:</b>
// Sin saldo", provided the cleaning leaves the message as it is. The result may be truncated when
// it opens a row.
void TDtmGnLibre::GrabarLog(const rtl::Variant& pVaCodigo, const QString& pStMenErro) {
  const QString mensaje = LimpiarMensajeBD(pStMenErro);
  // Set before the write, so the process is known to have errors even when recording this one
  // throws.
  gBoIndErro = true;
  RegistrarLog(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") + mensaje,
               true);
}

// Variant without a code and without the cut: a long text goes whole even into a new row.
void TDtmGnLibre::GrabarLogQ2(const QString& pStMenErro) {
  gBoIndErro = true;
  RegistrarLog(LimpiarMensajeBD(pStMenErro), false);
}

// Writes to the error file alone: no GN_DLOGE row is made and gBoIndErro stays as it was. With no
// file object it throws before writing anything.
void TDtmGnLibre::GrabarTitulo(const QString& pStMenErro) {
  if (!gTxArcErro) throw rtl::EInOutError(QStringLiteral("El archivo de errores no está abierto"));
  gTxArcErro->WriteLine(pStMenErro + QStringLiteral(" "));
}

// Only hands back the finishing time. It closes no query and does not apply cached rows;
// AplicarLogCache does that.
void TDtmGnLibre::CerrarLog(rtl::TDateTime pDtHorInic, rtl::TDateTime& pDtHorFina) {
  Q_UNUSED(pDtHorInic);
  pDtHorFina = rtl::Now();
}

// Runs one delete through the remote data server rather than the log's own connection. The server
// receives a single array: the statement first, then the values.
void TDtmGnLibre::EjecutarBorrado(SDCOMConnection& pDcomCnction, const QString& sentencia,
                                  const rtl::VariantArray& valores, const QString& error) {
  // The values carry no names, so their order must be that of the markers in the statement.
  rtl::VariantArray entrada{rtl::Variant(sentencia)};
  entrada.insert(entrada.end(), valores.begin(), valores.end());
  rtl::Variant argumentos(entrada);
  rtl::Variant datos;
  QString mensaje;
  // An answer of 1 means failure, with the server's reason in mensaje; any other answer is taken
  // as success.
  if (pDcomCnction.AppServer().Call(QStringLiteral("EjecutarSQL"), argumentos, datos, mensaje) == 1)
    throw rtl::Exception(error + mensaje);
}

// Clears what a session logged for one company, user and program. The thread is not among the
// conditions, so the errors of every thread of that session go together.
void TDtmGnLibre::LimpiarLogErrores(SDCOMConnection& pDcomCnction, std::int16_t pSmCodEmpr,
                                    std::int32_t pInSessionID, const QString& pStCodUsua,
                                    const QString& pStCodProg) {
  // One list serves both deletes, because their markers come in the same order: company, session,
  // user, program.
  const rtl::VariantArray valores{rtl::Variant(pSmCodEmpr), rtl::Variant(pInSessionID),
                                  rtl::Variant(Clave(pStCodUsua)), rtl::Variant(Clave(pStCodProg))};
  // The detail first: when it fails the headers stay.
  EjecutarBorrado(
      pDcomCnction,
      QStringLiteral(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                     ":PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA))) "
                     "   AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
      valores, QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
  // Reached only when the detail delete did not throw.
  EjecutarBorrado(
      pDcomCnction,
      QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                     ":PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA))) "
                     "   AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
      valores, QStringLiteral("Error al Borrar el Log de Errores: "));
}

// Deletes the process record, where the session number is matched against RMT_IPRO. Unlike the log
// deletes, the codes are sent as given and neither side is trimmed; only case is ignored.
void TDtmGnLibre::LimpiarRegistroProc(SDCOMConnection& pDcomCnction, std::int16_t pSmCodEmpr,
                                      std::int32_t pInSessionID, const QString& pStCodUsua,
                                      const QString& pStCodProg) {
  EjecutarBorrado(
      pDcomCnction,
      QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        "
                     "(RMT_IPRO = :PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER "
                     "(:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "),
      {rtl::Variant(pSmCodEmpr), rtl::Variant(pInSessionID), rtl::Variant(pStCodUsua),
       rtl::Variant(pStCodProg)},
      QStringLiteral("Error al Borrar el Registro del Proceso: "));
}

// The name is raised before the lookup, so the caller may write it in any case. A driver that is
// not known gets the generic ODBC settings.
QStringList TDtmGnLibre::SentenciasSesion(const QString& driverName) {
  return DialectoDe(driverName.toUpper())->SessionSettings();
}

// Runs each time the module's own connection opens, because session settings last only as long as
// the session. The hook is set on DBGnLibre alone; a caller's connection passed to InicLog gets
// nothing from here.
void TDtmGnLibre::DBGnLibreAfterConnect(SDatabase* Sender) {
  Q_UNUSED(Sender);
  // Goes through DatabaseLogParts, which needs databaseLog_ already assigned. The connection must
  // therefore not be opened inside the TDatabaseLog constructor, or a second set would be started.
  SDatabase& db = DBGnLibre();
  // Executed in the dialect's order; one that throws stops the rest and the error leaves through
  // the hook.
  for (const QString& sentencia : db.Dialect().SessionSettings()) db.ExecSQL(sentencia);
}
