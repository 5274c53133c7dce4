/*
 * Runs the error log of TDtmGnLibre against a scratch database and checks what reaches GN_DLOGE. A
 * log started with InicLog writes at once, one growing row per log key; one started with
 * InicLogCache holds a row per error until fifty are pending, AplicarLogCache is called, or the
 * connection or the module goes. The module writes through an SDatabase while the test seeds and
 * counts through TestDatabase, so a count shows what was really stored. The clean-up tests delete
 * through an SDCOMConnection, and the closing tests cover statement texts, the error file and the
 * closing time without a database.
 */
#include "general_library/UGnLibre.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFile.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

using rtl::Variant;
using testsupport::TestDatabase;

// What the log puts between two messages that share one row; the expected texts are built with the
// same two characters.
const QString kCrLf = QStringLiteral("\r\n");

// A log started on a scratch database for company 1, session 77, thread 3.
class DatabaseLogDb : public ::testing::Test {
 protected:
  // The program master is filled and the connection opened before any test calls Iniciar, because
  // InicLog looks the program up through that connection.
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("dblog"));
    // InicLog takes the program code from this row. Without it gStCodProg would come out empty, as
    // the NOEXISTE case shows.
    db_->Exec(
        QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES "
                       "('ZNMDELVO', 'Interfaz contable')"));
    // The driver comes from the scratch database, so the same tests run on whichever engine
    // TestDatabase was set up for.
    database_ = std::make_unique<SDatabase>(db_->Params().driverName);
    database_->SetParams(testsupport::ToConnectionParams(db_->Params()));
    database_->Open();
    lib_ = std::make_unique<TDtmGnLibre>();
  }

  // The default program is in lower case while the master holds it in upper case, so the code
  // later found in the rows is the master's spelling and not the argument's.
  void Iniciar(bool cache = false, const QString& programa = QStringLiteral("znmdelvo")) {
    if (cache)
      lib_->InicLogCache(programa, 1, 77, *database_, QStringLiteral("admin"), kFecha, QString(),
                         3);
    else
      lib_->InicLog(programa, 1, 77, *database_, QStringLiteral("admin"), kFecha, QString(), 3);
  }

  // Counts on the test's own connection: rows still waiting in the module's cache are not seen
  // here, which is what the cache tests rely on.
  qint64 Filas(const QString& tabla = QStringLiteral("GN_DLOGE")) {
    return db_->Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
  }
  // Ordered by the number the database gives each row, so value(0) is the row inserted first. If
  // the query fails the list is empty and value(n) gives an empty text instead of crashing the
  // test.
  QStringList Textos() {
    QSqlQuery q(db_->Connection());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO")));
    QStringList t;
    while (q.next()) t << q.value(0).toString();
    return t;
  }

  const rtl::TDateTime kFecha = rtl::EncodeDate(2026, 11, 30);
  // Members go in reverse order: the module first, while it can still write pending rows, then its
  // connection, and the scratch database last.
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<SDatabase> database_;
  std::unique_ptr<TDtmGnLibre> lib_;
};

TEST_F(DatabaseLogDb, InicLogSetsTheKeyAndFindsTheProgramInTheMaster) {
  // Set beforehand so that the later check proves InicLog clears the flag, not that it was never
  // raised.
  lib_->gBoIndErro = true;
  Iniciar();
  EXPECT_EQ(lib_->gStCodProg, QStringLiteral("ZNMDELVO"));
  EXPECT_EQ(lib_->gStCodUsua, QStringLiteral("admin"));
  EXPECT_EQ(lib_->gSmCodigoEmpresa, 1);
  EXPECT_EQ(lib_->gInRmtLogP, 77);
  EXPECT_EQ(lib_->gInRmtThrd, 3);
  EXPECT_EQ(lib_->gDtFecProc, kFecha);
  EXPECT_FALSE(lib_->gBoIndErro);
  EXPECT_FALSE(lib_->CacheLogErrores());
  EXPECT_TRUE(lib_->CdsRptErrores().Active());
  // The look-up query is closed again once the code has been read.
  EXPECT_FALSE(lib_->QryGnProgr().Active());
  EXPECT_EQ(lib_->QryGnDlogeIns().Connection(), database_.get());
  EXPECT_EQ(lib_->QryTemporal().Connection(), database_.get());

  // A user set earlier stays; a program missing from the master leaves the code empty, and
  // so does one with a blank after it: the look-up takes the code as it comes.
  lib_->GrabarLogCli(Variant(1), QStringLiteral("antes"));
  lib_->InicLog(QStringLiteral("NOEXISTE"), 2, 78, *database_, QStringLiteral("otro"), kFecha,
                QString(), 0);
  EXPECT_EQ(lib_->gStCodUsua, QStringLiteral("admin"));
  EXPECT_TRUE(lib_->gStCodProg.isEmpty());
  // The list held "antes" a moment ago, so finding it empty shows that a new InicLog clears it.
  EXPECT_TRUE(lib_->CdsRptErrores().IsEmpty());
  if (db_->OnMariaDb())
    GTEST_SKIP() << "MariaDB, as SQL Server, compares texts as if padded with blanks";
  lib_->InicLog(QStringLiteral("ZNMDELVO "), 2, 78, *database_, QString(), kFecha, QString(), 0);
  EXPECT_TRUE(lib_->gStCodProg.isEmpty());
}

TEST_F(DatabaseLogDb, FirstErrorInsertsTheRowLaterOnesExtendIt) {
  Iniciar();
  // The number is rounded, 12.7 to 13. The [ODBC] mark goes but the blank before it stays, which
  // is why three blanks follow the tag in the expected text: two from the prefix and one from the
  // message.
  lib_->GrabarLog(Variant(12.7), QStringLiteral(" [ODBC]Fallo de conexión "));
  ASSERT_EQ(Filas(), 1);
  EXPECT_TRUE(lib_->gBoIndErro);
  // Same company, session, user, program and thread, so the existing row is extended. The "dbo."
  // before the table name is removed.
  lib_->GrabarLogQ2(QStringLiteral("Tabla dbo.GN_DLOGE"));
  ASSERT_EQ(Filas(), 1);
  // Cleaned but not trimmed, the parts joined by CR LF.
  EXPECT_EQ(Textos().value(0), QStringLiteral("<b>13:</b>   Fallo de conexión ") + kCrLf +
                                   QStringLiteral("Tabla GN_DLOGE"));

  // The row's columns come from the arguments of InicLog; the user is stored twice, in ACT_USUA
  // and in COD_USUA.
  QSqlQuery q(db_->Connection());
  ASSERT_TRUE(
      q.exec(QStringLiteral("SELECT ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                            "RMT_THRD FROM GN_DLOGE")));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("admin"));
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("A"));
  EXPECT_EQ(q.value(2).toInt(), 1);
  EXPECT_EQ(q.value(3).toInt(), 77);
  EXPECT_EQ(q.value(4).toString(), QStringLiteral("admin"));
  EXPECT_EQ(q.value(5).toString(), QStringLiteral("ZNMDELVO"));
  EXPECT_EQ(q.value(6).toInt(), 3);
  q.finish();  // SQLite: a reader left open would keep the next writer waiting

  // Another thread of the same session is a log key of its own.
  lib_->gInRmtThrd = 4;
  lib_->GrabarLog(Variant(QStringLiteral("Tipo: N")), QStringLiteral("otro hilo"));
  EXPECT_EQ(Filas(), 2);
}

TEST_F(DatabaseLogDb, UserAndProgramMatchWithoutCaseAndTrailingBlanks) {
  // A row of the same key as another writer could have left it: blanks after the user and the
  // program in lower case.
  db_->Exec(QStringLiteral(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
      "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('x', '2026-11-30 08:00:00', 'A', 1, 77, "
      "'ADMIN  ', 'znmdelvo', '2026-11-30 00:00:00', 3, 'previo')"));
  Iniciar();
  // Changed after InicLog, so the next write compares a value with blanks on both sides and mixed
  // case against the stored 'ADMIN  '.
  lib_->gStCodUsua = QStringLiteral(" Admin ");
  lib_->GrabarLogQ2(QStringLiteral("nuevo"));
  // A comparison that took case or blanks into account would have inserted a second row and left
  // "previo" as it was.
  EXPECT_EQ(Filas(), 1);
  EXPECT_EQ(Textos().value(0), QStringLiteral("previo") + kCrLf + QStringLiteral("nuevo"));
}

TEST_F(DatabaseLogDb, LongMessagesAreCutOnlyInTheFirstEntryOfGrabarLog) {
  // Well over the 1024 characters at which GrabarLog cuts the text of a new row.
  const QString largo(2000, QChar(u'x'));
  Iniciar();
  lib_->GrabarLog(Variant(5), largo);
  lib_->GrabarLog(Variant(6), largo);
  // The prefix takes 11 characters, so 1013 of the 2000 x's survive. The second message keeps all
  // its 2011 characters, and the row ends up with 1024 + 2 + 2011 = 3037.
  const QString primera = (QStringLiteral("<b>5:</b>  ") + largo).left(1024);
  const QString segunda = QStringLiteral("<b>6:</b>  ") + largo;
  EXPECT_EQ(Textos().value(0), primera + kCrLf + segunda);

  // GrabarLogQ2 never cuts, not even the inserted entry.
  lib_->gInRmtThrd = 9;
  // Thread 9 has no row yet, so this is an insert and not an extension of the row above; its text
  // is therefore value(1).
  lib_->GrabarLogQ2(largo);
  EXPECT_EQ(Textos().value(1), largo);
}

TEST_F(DatabaseLogDb, DatabaseErrorsOfDirectModeCarryThePrefix) {
  Iniciar();
  // Dropped after InicLog, so that the log starts normally and the failure comes from the write
  // itself.
  db_->Exec(QStringLiteral("DROP TABLE GN_DLOGE"));
  try {
    lib_->GrabarLog(Variant(1), QStringLiteral("x"));
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.what();
  }
  // The flag tells that there was an error to log, and it is raised even when the row could not be
  // written.
  EXPECT_TRUE(lib_->gBoIndErro);
}

TEST_F(DatabaseLogDb, CachedErrorsAreWrittenFiftyAtATimeAndByTheApply) {
  Iniciar(true);
  EXPECT_TRUE(lib_->CacheLogErrores());
  const QString largo(1500, QChar(u'y'));
  // One short of the limit: nothing may reach the table yet, however long the texts are.
  for (int i = 1; i <= 49; ++i) lib_->GrabarLog(Variant(i), largo);
  EXPECT_EQ(Filas(), 0);
  EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 49);
  // The fiftieth entry comes from the other method, which shows that both fill the same batch. It
  // triggers the write, and the pending count returns to zero.
  lib_->GrabarLogQ2(QStringLiteral("cincuenta"));
  EXPECT_EQ(Filas(), 50);
  EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 0);

  // The first row of a new batch; it waits for AplicarLogCache, as forty-nine more would be needed
  // to write it by itself.
  lib_->GrabarLog(Variant(51), QStringLiteral("ultimo"));
  EXPECT_EQ(Filas(), 50);
  lib_->AplicarLogCache();
  EXPECT_EQ(Filas(), 51);
  lib_->AplicarLogCache();  // nothing pending: nothing written twice
  EXPECT_EQ(Filas(), 51);

  // One row per error, numbered by the database, texts cut to 1024 in GrabarLog only.
  EXPECT_EQ(db_->Scalar(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE")).toInt(),
            51);
  const QStringList t = Textos();
  EXPECT_EQ(t.value(0), (QStringLiteral("<b>1:</b>  ") + largo).left(1024));
  // Index 49 is the fiftieth entry: the rows were numbered in the order in which they were logged.
  EXPECT_EQ(t.value(49), QStringLiteral("cincuenta"));
  EXPECT_EQ(t.value(50), QStringLiteral("<b>51:</b>  ultimo"));
  // Each cached row carries the full log key, although the key was given once, to InicLogCache.
  EXPECT_EQ(db_->Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_PROG = 'ZNMDELVO' "
                                       "AND RMT_LOGP = 77 AND RMT_THRD = 3 AND ACT_ESTA = 'A'"))
                .toInt(),
            51);
}

TEST_F(DatabaseLogDb, AFailedApplyKeepsEveryRowPending) {
  Iniciar(true);
  lib_->GrabarLog(Variant(1), QStringLiteral("uno"));
  lib_->GrabarLog(Variant(2), QStringLiteral("dos"));
  // Renaming makes the inserts fail while keeping the table, so it can be brought back for the
  // second half of the test.
  db_->Exec(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX"));
  EXPECT_THROW(lib_->AplicarLogCache(), rtl::EDatabaseError);
  // The failed rows stay in the cache, ready for another attempt.
  EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 2);
  db_->Exec(QStringLiteral("ALTER TABLE GN_DLOGX RENAME TO GN_DLOGE"));

  // A row the database refuses: the apply reports it, nothing is written, all stay.
  if (db_->OnMariaDb()) {
    // The trigger refuses just the texts that contain "tres", so the two earlier rows are good by
    // themselves. Each engine has its own way of raising an error from a trigger, hence the three
    // versions.
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo_log BEFORE INSERT ON GN_DLOGE FOR EACH ROW BEGIN "
                       "IF NEW.TXT_ERRO LIKE '%tres%' THEN SIGNAL SQLSTATE '45000' SET "
                       "MESSAGE_TEXT = 'fila rechazada'; END IF; END"));
  } else if (db_->OnPostgres()) {
    // PostgreSQL runs a function from the trigger, so the function must exist before the trigger
    // is created.
    db_->Exec(
        QStringLiteral("CREATE FUNCTION rechazo_log() RETURNS trigger AS $$ BEGIN IF "
                       "NEW.TXT_ERRO LIKE '%tres%' THEN RAISE EXCEPTION 'fila rechazada'; "
                       "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo_log BEFORE INSERT ON GN_DLOGE FOR EACH ROW "
                       "EXECUTE FUNCTION rechazo_log()"));
  } else {
    // SQLite has no IF inside a trigger; the condition goes in WHEN, and RAISE(ABORT) makes the
    // insert fail with the given text.
    db_->Exec(
        QStringLiteral("CREATE TRIGGER rechazo_log BEFORE INSERT ON GN_DLOGE WHEN "
                       "NEW.TXT_ERRO LIKE '%tres%' BEGIN SELECT RAISE(ABORT, 'fila "
                       "rechazada'); END"));
  }
  lib_->GrabarLog(Variant(3), QStringLiteral("tres"));
  try {
    lib_->AplicarLogCache();
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("fila rechazada"))) << e.what();
  }
  // "uno" and "dos" would have been accepted, so zero rows means that the whole batch was undone
  // and not just the refused row.
  EXPECT_EQ(Filas(), 0);
  EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 3);

  // PostgreSQL needs the table's name to drop a trigger; the other two take the trigger's name
  // alone.
  db_->Exec(QStringLiteral("DROP TRIGGER rechazo_log") +
            (db_->OnPostgres() ? QStringLiteral(" ON GN_DLOGE") : QString()));
  // The same three rows, kept through two failures, are now written once.
  lib_->AplicarLogCache();
  EXPECT_EQ(Filas(), 3);
  EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 0);
}

TEST_F(DatabaseLogDb, RowsStillPendingAreWrittenWhenTheModuleGoes) {
  Iniciar(true);
  lib_->GrabarLog(Variant(1), QStringLiteral("uno"));
  lib_->GrabarLogQ2(QStringLiteral("dos"));
  lib_->GrabarLog(Variant(3), QStringLiteral("tres"));
  EXPECT_EQ(Filas(), 0);
  // Three rows are far from the fifty that force a write, so it is the module's destruction that
  // stores them, in the order they were logged.
  lib_.reset();
  EXPECT_EQ(Textos(), (QStringList{QStringLiteral("<b>1:</b>  uno"), QStringLiteral("dos"),
                                   QStringLiteral("<b>3:</b>  tres")}));
}

// The caller's connection closed, or gone, before the module: the pending rows are
// written while it still can, not dropped with the closing query.
TEST_F(DatabaseLogDb, RowsStillPendingAreWrittenWhenTheCallersConnectionCloses) {
  // The second round destroys the connection object instead of closing it; both ways must write
  // the rows before the connection is lost.
  for (const bool destruida : {false, true}) {
    SCOPED_TRACE(destruida);
    // Leaves the table empty for the next round, as the expected texts name two rows and no more.
    db_->Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
    Iniciar(true);
    lib_->GrabarLog(Variant(1), QStringLiteral("uno"));
    lib_->GrabarLog(Variant(2), QStringLiteral("dos"));
    EXPECT_EQ(Filas(), 0);
    if (destruida)
      database_.reset();
    else
      database_->Close();
    EXPECT_EQ(Textos(),
              (QStringList{QStringLiteral("<b>1:</b>  uno"), QStringLiteral("<b>2:</b>  dos")}));
    // The rows no longer count as pending, which keeps the module from writing them again when it
    // is destroyed at the end.
    EXPECT_EQ(lib_->QryInsGnDlogeCache().ChangeCount(), 0);
    // The object was destroyed in this round, so a new one takes its place before it is opened
    // below.
    if (destruida) {
      database_ = std::make_unique<SDatabase>(db_->Params().driverName);
      database_->SetParams(testsupport::ToConnectionParams(db_->Params()));
    }
    database_->Open();
  }
  // Nothing pending when the module goes: nothing written twice.
  lib_.reset();
  EXPECT_EQ(Filas(), 2);
}

TEST_F(DatabaseLogDb, PendingRowsThatCannotBeWrittenAtTheEndAreToldOnStderr) {
  Iniciar(true);
  lib_->GrabarLog(Variant(1), QStringLiteral("uno"));
  lib_->GrabarLog(Variant(2), QStringLiteral("dos"));
  db_->Exec(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX"));
  ::testing::internal::CaptureStderr();
  // A destructor cannot let an exception out, so the failure is told on stderr with the number of
  // rows lost.
  lib_.reset();
  const std::string dicho = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(dicho.find("2 filas pendientes del log de errores no se pudieron grabar"),
            std::string::npos)
      << dicho;
  db_->Exec(QStringLiteral("ALTER TABLE GN_DLOGX RENAME TO GN_DLOGE"));
  // The table is back but the rows went with the module: the message on stderr was the last trace
  // of them.
  EXPECT_EQ(Filas(), 0);
}

TEST_F(DatabaseLogDb, QryInsGnDlogeReadsTheRowsOfALogKey) {
  Iniciar();
  lib_->GrabarLog(Variant(1), QStringLiteral("uno"));
  lib_->gInRmtThrd = 8;
  lib_->GrabarLog(Variant(2), QStringLiteral("otro hilo"));
  SQuery& q = lib_->QryInsGnDloge();
  // NOLOCK is a SQL Server hint, and the engines used here would not accept it in the statement.
  EXPECT_FALSE(q.ExpandedSQL().contains(QStringLiteral("NOLOCK")));
  q.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(1);
  q.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(77);
  // Blanks and mixed case are given on purpose: the statement evens them out when it compares with
  // the stored 'admin'.
  q.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(QStringLiteral(" Admin "));
  q.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(QStringLiteral("znmdelvo"));
  q.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(3);
  q.Open();
  // The row of thread 8 has the same company, session, user and program; the thread alone keeps it
  // out.
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName(QStringLiteral("TXT_ERRO")).AsString(), QStringLiteral("<b>1:</b>  uno"));
  q.Close();
}

TEST_F(DatabaseLogDb, InicLogAfterTheCacheWritesDirectlyAgain) {
  Iniciar(true);
  lib_->GrabarLog(Variant(1), QStringLiteral("en cache"));
  // Leaves cache mode: the next message goes straight to the table, and the one cached before is
  // not there when the rows are counted.
  Iniciar(false);
  lib_->GrabarLog(Variant(2), QStringLiteral("directo"));
  EXPECT_EQ(Filas(), 1);
  EXPECT_EQ(Textos().value(0), QStringLiteral("<b>2:</b>  directo"));
}

// Rows of two sessions and of two programs; the clean-up goes through the data server.
class LimpiezaLogDb : public DatabaseLogDb {
 protected:
  // Four rows per table, all of the same program. The last three differ from the first in one key
  // value each: user, session and company. A delete for (1, 77, ADMIN, ZNMDELVO) must therefore
  // take one row of four.
  void SetUp() override {
    DatabaseLogDb::SetUp();
    for (const char* fila : {"(1, 77, 'ADMIN', 'ZNMDELVO')", "(1, 77, 'otro', 'ZNMDELVO')",
                             "(1, 78, 'ADMIN', 'ZNMDELVO')", "(2, 77, 'ADMIN', 'ZNMDELVO')"}) {
      // The same text serves the three tables: with its parentheses as a full VALUES list, and
      // without them as the middle of the longer GN_DLOGE list.
      const QString valores = QString::fromLatin1(fila);
      db_->Exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                               "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                               "VALUES ('x', '2026-11-30 08:00:00', 'A', %1, "
                               "'2026-11-30 00:00:00', 0, 't')")
                    .arg(QString(valores).remove(u'(').remove(u')')));
      db_->Exec(QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) "
                               "VALUES ") +
                valores);
      db_->Exec(QStringLiteral("INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG) "
                               "VALUES ") +
                valores);
    }
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetDatabase(db_->Params().driverName, testsupport::ToConnectionParams(db_->Params()));
  }
  std::unique_ptr<SDCOMConnection> conn_;
};

TEST_F(LimpiezaLogDb, LimpiarLogErroresDeletesTheSessionsDetailAndHeaders) {
  // The user has blanks on both sides and the program one after it, both in lower case; the row is
  // still found, unlike in LimpiarRegistroProc.
  lib_->LimpiarLogErrores(*conn_, 1, 77, QStringLiteral(" admin "), QStringLiteral("znmdelvo "));
  EXPECT_EQ(Filas(), 3);
  EXPECT_EQ(Filas(QStringLiteral("GN_LOGPR")), 3);
  EXPECT_EQ(db_->Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_EMPR = 1 AND "
                                       "RMT_LOGP = 77 AND COD_USUA = 'ADMIN'"))
                .toInt(),
            0);
  // The process register has its own clean-up and must not be touched by this one.
  EXPECT_EQ(Filas(QStringLiteral("GN_RGPRO")), 4);
}

TEST_F(LimpiezaLogDb, AFailedDetailLeavesTheHeaders) {
  db_->Exec(QStringLiteral("DROP TABLE GN_DLOGE"));
  try {
    lib_->LimpiarLogErrores(*conn_, 1, 77, QStringLiteral("ADMIN"), QStringLiteral("ZNMDELVO"));
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(
        e.Message().startsWith(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ")))
        << e.what();
    // The prefix is 47 characters long, so more than 48 leaves at least two of the server's own
    // text.
    EXPECT_GT(e.Message().size(), 48);  // the server's message follows
  }
  // The detail is deleted first and its failure ends the call, so no header is left without having
  // tried its detail.
  EXPECT_EQ(Filas(QStringLiteral("GN_LOGPR")), 4);
}

TEST_F(LimpiezaLogDb, AFailedHeaderDeleteComesAfterTheDetail) {
  db_->Exec(QStringLiteral("DROP TABLE GN_LOGPR"));
  try {
    lib_->LimpiarLogErrores(*conn_, 1, 77, QStringLiteral("ADMIN"), QStringLiteral("ZNMDELVO"));
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Log de Errores: ")))
        << e.what();
  }
  // Three of four rows: the detail was already deleted when the header delete failed, and it is
  // not brought back.
  EXPECT_EQ(Filas(), 3);
}

TEST_F(LimpiezaLogDb, LimpiarRegistroProcComparesUserAndProgramAsGiven) {
  if (db_->OnMariaDb())
    GTEST_SKIP() << "MariaDB, as SQL Server, compares texts as if padded with blanks";
  // Case does not count; blanks do, as the values go untrimmed.
  lib_->LimpiarRegistroProc(*conn_, 1, 77, QStringLiteral("admin "), QStringLiteral("znmdelvo"));
  EXPECT_EQ(Filas(QStringLiteral("GN_RGPRO")), 4);
  lib_->LimpiarRegistroProc(*conn_, 1, 77, QStringLiteral("admin"), QStringLiteral("znmdelvo"));
  EXPECT_EQ(Filas(QStringLiteral("GN_RGPRO")), 3);
  EXPECT_EQ(Filas(), 4);

  db_->Exec(QStringLiteral("DROP TABLE GN_RGPRO"));
  try {
    // No row has program "x", so the error can come from the missing table alone.
    lib_->LimpiarRegistroProc(*conn_, 1, 77, QStringLiteral("admin"), QStringLiteral("x"));
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Registro del Proceso: ")))
        << e.what();
  }
}

TEST_F(DatabaseLogDb, TheOwnConnectionRunsNoSessionSettingsOnThisDriver) {
  SDatabase& propia = lib_->DBGnLibre();
  // The module's own connection starts out set for SQL Server; the test points it at the scratch
  // database before opening it.
  EXPECT_EQ(propia.DriverName(), QStringLiteral("MSSQL"));
  propia.SetDriverName(db_->Params().driverName);
  propia.SetParams(testsupport::ToConnectionParams(db_->Params()));
  // The module's hook is what runs after connecting: watched, not replaced.
  const auto gancho = propia.AfterConnect;
  ASSERT_TRUE(gancho) << "DBGnLibre has no AfterConnect hook";
  int llamadas = 0;
  // Starts at -1 so that a hook that never ran cannot pass for one that sent no statements.
  std::int64_t sentencias = -1;
  propia.AfterConnect = [&](SDatabase* sender) {
    ++llamadas;
    EXPECT_EQ(sender, &propia);
    const auto antes = propia.StatementCount();
    // The real hook runs between two readings of the counter, so the difference is what the hook
    // itself sent.
    gancho(sender);
    sentencias = propia.StatementCount() - antes;
  };
  const auto antes = propia.StatementCount();
  propia.Open();
  EXPECT_TRUE(propia.Connected());
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(sentencias, TDtmGnLibre::SentenciasSesion(propia.DriverName()).size());
  EXPECT_EQ(sentencias, 0);
  // Opening the connection sends nothing of its own either.
  EXPECT_EQ(propia.StatementCount(), antes);
}

TEST(DatabaseLog, DialectsOfTheStatements) {
  struct Caso {
    const char* driver;
    QStringList sesion;
    bool concatenaMssql;
    bool rmtErro;
  };
  // The lower-case "mssql" is the telling case: it gets the session settings of SQL Server but the
  // || concatenation of the other drivers.
  const Caso casos[] = {
      {"MSSQL", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}, true, false},
      {"mssql", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}, false, false},
      {"ORA", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}, false, true},
      {"PG", {}, false, false},
      {"SQLITE", {}, false, false},
  };
  for (const Caso& c : casos) {
    const QString driver = QString::fromLatin1(c.driver);
    SCOPED_TRACE(c.driver);
    // The session settings compare the name upper-cased, the log's statements exactly.
    EXPECT_EQ(TDtmGnLibre::SentenciasSesion(driver), c.sesion);
    // The lines are joined with a bar, a character not searched for, so that a phrase can be
    // looked up in the whole statement.
    const QString upd = TDtmGnLibre::SentenciaUpdGnDloge(driver).join(u'|');
    EXPECT_EQ(upd.contains(QStringLiteral("CAST(TXT_ERRO AS NVARCHAR(MAX))")), c.concatenaMssql);
    EXPECT_EQ(upd.contains(QStringLiteral("TXT_ERRO || CHR(13)||CHR(10) ||")), !c.concatenaMssql);
    const QStringList ins = TDtmGnLibre::SentenciaInsGnDloge(driver);
    // On a list, contains compares whole lines, so the blanks and the comma are part of what is
    // checked.
    EXPECT_EQ(ins.contains(QStringLiteral(", RMT_ERRO ")), c.rmtErro);
    EXPECT_EQ(ins.contains(QStringLiteral(", :PIN_RMT_ERRO ")), c.rmtErro);
    // The extra column and its parameter take one line each: 10 + 2 = 12.
    EXPECT_EQ(ins.size(), c.rmtErro ? 12 : 10);
  }
}

TEST(DatabaseLog, GrabarTituloWritesALineToTheErrorFile) {
  TDtmGnLibre lib;
  // No file has been assigned yet; that is an I/O error and not a title silently lost.
  EXPECT_THROW(lib.GrabarTitulo(QStringLiteral("sin archivo")), rtl::EInOutError);
  const QString ruta =
      testsupport::ScratchDir(QStringLiteral("titulo")) + QStringLiteral("/errores.txt");
  lib.gTxArcErro =
      rtl::TextFileWriter::Create(ruta, rtl::ShareMode::DenyWrite, QStringLiteral("windows-1252"));
  lib.GrabarTitulo(QStringLiteral("Título"));
  // An empty title still writes its line, made of the blank that follows every title and the line
  // end.
  lib.GrabarTitulo(QString());
  lib.gTxArcErro->Close();
  // In windows-1252 the accented i is the single byte ED; in UTF-8 it would take two.
  EXPECT_EQ(testsupport::ReadAll(ruta), QByteArray("T\xedtulo \r\n \r\n"));
  // A closed file is treated as a missing one, although gTxArcErro still points to it.
  EXPECT_THROW(lib.GrabarTitulo(QStringLiteral("cerrado")), rtl::EInOutError);
}

TEST(DatabaseLog, CerrarLogTakesTheClosingTime) {
  TDtmGnLibre lib;
  rtl::TDateTime fin = 0;
  const rtl::TDateTime antes = rtl::Now();
  lib.CerrarLog(1.0, fin);
  // The start value was 0, so a closing time between the two clock readings can come only from the
  // call.
  EXPECT_GE(fin, antes);
  EXPECT_LE(fin, rtl::Now());
}

}  // namespace
