// Process flags (progress marks in a text file and in GN_DLOGF) and the record-number
// generator that numbers them, per company and table, in GN_CORMT.
#include "general_library/DatabaseLogParts.h"
#include "platform/data/sql/Dialect.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool EsIdentificador(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(s).hasMatch();
}

// The suite's fixed paths name the installation's folder; they are found below our root.
QString RutaLocal(const QString& ruta) {
  static const QRegularExpression raiz(
      QStringLiteral("^[Cc]:[\\\\/][Zz][Ee][Ll][Mm][Aa][Rr]([\\\\/]|$)"));
  return raiz.match(ruta).hasMatch() ? rtl::UnderInstallationRoot(ruta) : ruta;
}

const QString kSecuencial = QStringLiteral("SECUENCIAL");
const QString kActualizar = QStringLiteral(
    " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER "
    "(NOM_TABL) = UPPER (:P_NOM_TABL)) ");

// Reading, comparing and raising a counter are one unit: the counter's table is held from
// the first read to the commit, so that two processes drawing numbers of the same company
// and table never get the same one, also when the counter row does not exist yet. SQLite
// takes the file's write lock at the start (BEGIN IMMEDIATE); PostgreSQL and Oracle lock
// the table against other writers; SQL Server holds the counter's key range with the read's
// lock hints; MariaDB serialises the drawers on a lock named after the table, held until
// the transaction ends (its locking reads of a missing row would deadlock). A number drawn
// inside a transaction of the caller's is held by that one.
class TransaccionContador {
 public:
  explicit TransaccionContador(SDatabase& db) : db_(db) {
    propia_ = !db_.InTransaction();
    if (propia_) db_.StartTransaction(true);
    const QString bloqueo = db_.Dialect().LockCounterTable(kTablaContador);
    if (bloqueo.isEmpty()) return;
    try {
      db_.ExecSQL(bloqueo);
    } catch (...) {
      Deshacer();
      throw;
    }
  }
  ~TransaccionContador() {
    if (!confirmada_) Deshacer();
    Liberar();
  }
  TransaccionContador(const TransaccionContador&) = delete;
  TransaccionContador& operator=(const TransaccionContador&) = delete;

  // The counter's read, with the dialect's hint or clause that keeps its row (or its
  // absence) held.
  QString Lectura() const {
    const sql::Dialect& dialecto = db_.Dialect();
    return QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT") + dialecto.CounterReadHint() +
           QStringLiteral(
               "  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ") +
           dialecto.CounterReadSuffix();
  }

  // A commit that fails leaves the transaction to the destructor's rollback.
  void Confirmar() {
    if (propia_) db_.Commit();
    confirmada_ = true;
  }

 private:
  static inline const QString kTablaContador = QStringLiteral("GN_CORMT");

  void Liberar() noexcept {
    const QString liberar = db_.Dialect().UnlockCounterTable(kTablaContador);
    if (liberar.isEmpty()) return;
    try {
      if (db_.Connected()) db_.ExecSQL(liberar);
    } catch (...) {
      // A session that is gone has let its named lock go with it.
    }
  }

  void Deshacer() noexcept {
    if (!propia_) return;
    try {
      if (db_.InTransaction()) db_.Rollback();
    } catch (...) {
      // The error that brought us here is the one the caller must see.
    }
  }

  SDatabase& db_;
  bool propia_ = true;
  bool confirmada_ = false;
};

}  // namespace

void TDtmGnLibre::InicBanderas(const QString& pStArchivoBanderas, SDatabase& pDataBase,
                               const QString& pStCodUsua, rtl::TDateTime pDtFecProc) {
  TDatabaseLog& partes = DatabaseLogParts();
  const QString ruta = RutaLocal(pStArchivoBanderas);
  const QString carpeta = QFileInfo(ruta).absolutePath();
  if (!QDir().mkpath(carpeta))
    throw rtl::EInOutError(QStringLiteral("No se pudo crear la carpeta \"%1\"").arg(carpeta));
  partes.ArchivoBanderas = ruta;

  for (SQuery* q : partes.SQueries()) q->SetConnection(&pDataBase);

  // Preparing again gives a fresh flag query; the old one goes.
  gQrTemporalB = nullptr;
  partes.QrTemporalB = std::make_unique<SQuery>(&partes.DBGnLibre);
  partes.QrTemporalB->SetName(QStringLiteral("QrTemporalB"));
  gQrTemporalB = partes.QrTemporalB.get();

  if (gStCodProg.isEmpty()) gStCodProg = NombreEjecutable();
  if (gStCodUsua.isEmpty()) gStCodUsua = pStCodUsua;
  if (gDtFecProc != pDtFecProc) gDtFecProc = pDtFecProc;

  gDataIB = rtl::Variant(rtl::VariantArray{rtl::Variant(gSmCodigoEmpresa),
                                           rtl::Variant(QStringLiteral("GN_DLOGF")),
                                           rtl::Variant(QStringLiteral("RMT_FLAG"))});
}

QString TDtmGnLibre::ArchivoBanderas() const {
  return databaseLog_ ? databaseLog_->ArchivoBanderas : QString();
}

void TDtmGnLibre::AbrirBanderas() {
  const QString ruta = ArchivoBanderas();
  if (ruta.isEmpty())
    throw rtl::EInOutError(QStringLiteral(
        "No hay un archivo de banderas preparado: primero debe llamarse InicBanderas"));
  if (gTxArcBand && gTxArcBand->IsOpen()) gTxArcBand->Close();
  // The flags of earlier runs stay: a new run's marks go after them.
  gTxArcBand = rtl::FileExists(ruta) ? rtl::TextFileWriter::OpenExisting(ruta)
                                     : rtl::TextFileWriter::Create(ruta);
  gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString& pStMenBand) {
  if (!gQrTemporalB)
    throw rtl::EDatabaseError(QStringLiteral(
        "GenerarBandera: no hay consulta de banderas, primero debe llamarse InicBanderas"));
  if (!gTxArcBand) throw rtl::EInOutError(QStringLiteral("El archivo de banderas no está abierto"));
  gTxArcBand->WriteLine(pStMenBand);

  SQuery& q = *gQrTemporalB;
  q.Close();
  q.SetSQL(QStringLiteral(
      "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, "
      "RMT_LOGP, COD_USUA, COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )        "
      "       VALUES(:PSTACT_USUA, :PDTACT_HORA,                      :PSTACT_ESTA, "
      ":PSMCOD_EMPR,                      :PINRMT_LOGP,                                    "
      ":PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, :PINRMT_FLAG,           "
      "           :PSTTXT_FLAG ) "));
  q.ParamByName(QStringLiteral("PSTACT_USUA")).SetAsString(gStCodUsua);
  q.ParamByName(QStringLiteral("PDTACT_HORA")).SetAsDateTime(rtl::Now());
  q.ParamByName(QStringLiteral("PSTACT_ESTA")).SetAsString(QStringLiteral("A"));
  q.ParamByName(QStringLiteral("PSMCOD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
  q.ParamByName(QStringLiteral("PINRMT_LOGP")).SetAsInteger(gInRmtLogP);
  q.ParamByName(QStringLiteral("PSTCOD_USUA")).SetAsString(gStCodUsua);
  q.ParamByName(QStringLiteral("PSTCOD_PROG")).SetAsString(gStCodProg);
  q.ParamByName(QStringLiteral("PDTFEC_PROC")).SetAsDateTime(gDtFecProc);
  q.ParamByName(QStringLiteral("PINRMT_FLAG")).SetAsInteger(GenerarRMT(gDataIB));
  q.ParamByName(QStringLiteral("PSTTXT_FLAG")).SetAsString(pStMenBand);
  q.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina) {
  Q_UNUSED(pDtHorInic);
  Q_UNUSED(pDtHorFina);
  if (gBoBanderasAbierto) {
    // A failing close still leaves the module with no open mark and no flag query.
    struct Limpieza {
      TDtmGnLibre& m;
      ~Limpieza() {
        m.gBoBanderasAbierto = false;
        m.gQrTemporalB = nullptr;
        if (m.databaseLog_) m.databaseLog_->QrTemporalB.reset();
      }
    } limpieza{*this};
    if (gTxArcBand) {
      rtl::TextFileWriter archivo = std::move(*gTxArcBand);
      gTxArcBand.reset();
      archivo.Close();
    }
    return;
  }
  gBoBanderasAbierto = false;
  gQrTemporalB = nullptr;
  if (databaseLog_) databaseLog_->QrTemporalB.reset();
}

std::int32_t TDtmGnLibre::GenerarRMT(const rtl::Variant& pDataIn) {
  const rtl::VariantArray& datos = pDataIn.Array();
  if (datos.size() < 3)
    throw rtl::EVariantError(
        QStringLiteral("GenerarRMT: la solicitud necesita empresa, tabla y columna"));
  const std::int16_t empresa = static_cast<std::int16_t>(datos[0].ToInt32());
  const QString tabla = datos[1].ToString();
  const QString columna = datos[2].ToString();
  // Both names go into the statement's text: only plain identifiers get there.
  if (!EsIdentificador(tabla))
    throw rtl::EDatabaseError(
        QStringLiteral("GenerarRMT: \"%1\" no es un nombre de tabla válido").arg(tabla));
  if (!EsIdentificador(columna))
    throw rtl::EDatabaseError(
        QStringLiteral("GenerarRMT: \"%1\" no es un nombre de columna válido").arg(columna));

  TransaccionContador transaccion(DBGnLibre());
  SQuery q(&DBGnLibre());
  q.SetName(QStringLiteral("QryGenerarRMT"));
  const QString maximo = QStringLiteral(" SELECT MAX (") + columna +
                         QStringLiteral(") AS SECUENCIAL ") + QStringLiteral(" FROM ") + tabla +
                         QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ");
  auto leerMaximo = [&]() -> rtl::Variant {
    q.Close();
    q.SetSQL(maximo);
    q.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
    q.Open();
    const rtl::Variant v = q.IsEmpty() ? rtl::Variant::Null() : q.FieldByName(kSecuencial).Value();
    q.Close();
    return v;
  };

  q.SetSQL(transaccion.Lectura());
  q.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
  q.ParamByName(QStringLiteral("P_NOM_TABL")).SetAsString(tabla);
  q.Open();
  const bool hayFila = !q.IsEmpty();
  const rtl::Variant contador =
      hayFila ? q.FieldByName(QStringLiteral("RMT_MAXI")).Value() : rtl::Variant::Null();
  q.Close();

  if (!contador.IsEmptyOrNull()) {
    std::int32_t n = contador.ToInt32();
    const rtl::Variant secuencial = leerMaximo();
    if (!secuencial.IsEmptyOrNull() && secuencial.ToInt64() > n) n = secuencial.ToInt32();
    n = n + 1;
    q.SetSQL(kActualizar);
    q.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
    q.ParamByName(QStringLiteral("P_NOM_TABL")).SetAsString(tabla);
    q.ParamByName(QStringLiteral("P_RMT_MAXI")).SetAsInteger(n);
    q.ExecSQL();
    q.Close();
    transaccion.Confirmar();
    return n;
  }

  const rtl::Variant secuencial = leerMaximo();
  const std::int32_t m = secuencial.IsEmptyOrNull() ? 0 : secuencial.ToInt32();
  // A counter row with no number is set, not inserted again: there is one row per company
  // and table, and a second insert would fail on its key every time.
  q.SetSQL(hayFila ? kActualizar
                   : QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER "
                                    "(:P_NOM_TABL), :P_RMT_MAXI) "));
  q.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
  q.ParamByName(QStringLiteral("P_NOM_TABL")).SetAsString(tabla);
  q.ParamByName(QStringLiteral("P_RMT_MAXI")).SetAsInteger(m + 1);
  q.ExecSQL();
  q.Close();
  transaccion.Confirmar();
  return m + 1;
}
