/*
 * Exercises database connections from opening to failure: reconnecting, transactions, Oracle-style
 * SQL, error texts, lock waits and ODBC connection strings. Tests that need data create a scratch
 * database, connect an SDatabase to it and read the effects back through SQuery. Failures are
 * expected as rtl::EDatabaseError, and several tests check that the password stays out of the
 * message. Some steps depend on the chosen backend and branch or skip accordingly. The ODBC tests
 * need no server: they inspect the built string, read a settings file or dial a port where nothing
 * answers.
 */
#include "SqlTestDb.h"

#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::TestDatabase;

// The table name is joined straight into the SQL, so callers pass plain literal names. The query
// is local and gone on return, which leaves no cursor open on the connection.
int CountRows(SDatabase& db, const QString& table) {
  SQuery q(&db);
  q.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
  q.Open();
  return q.FieldByName("N").AsInteger();
}

TEST(SDatabaseDb, OpensRunsAfterConnectAndCloses) {
  TestDatabase tdb("sdb_open", false);
  const testsupport::DbParams& p = tdb.Params();
  // The name goes in lower case and must read back in the form the test database uses, so driver
  // names are normalised when set.
  SDatabase db(p.driverName.toLower());
  EXPECT_EQ(db.DriverName(), p.driverName);
  db.Params().Database = p.database;
  db.Params().Server = p.server;
  db.Params().Port = p.port;
  db.Params().UserName = p.user;
  int connects = 0;
  // Counts real connections only: 1 after the first Open, still 1 after the redundant one, 2 once
  // SetConnected(true) reopens the closed connection.
  db.AfterConnect = [&](SDatabase* sender) {
    EXPECT_EQ(sender, &db);
    EXPECT_TRUE(sender->Connected());
    ++connects;
  };
  EXPECT_FALSE(db.Connected());
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(connects, 1);
  db.Open();  // already open: nothing happens
  EXPECT_EQ(connects, 1);
  db.ExecSQL("CREATE TABLE T_OPEN (A INTEGER)");
  EXPECT_EQ(db.ExecSQL("INSERT INTO T_OPEN (A) VALUES (1)"), 1);
  // ExecSQL returns the affected rows: the SELECT sees the single existing row and inserts one
  // more, so the UPDATE that follows touches two.
  EXPECT_EQ(db.ExecSQL("INSERT INTO T_OPEN (A) SELECT A + 1 FROM T_OPEN"), 1);
  EXPECT_EQ(db.ExecSQL("UPDATE T_OPEN SET A = A * 10"), 2);
  db.Close();
  EXPECT_FALSE(db.Connected());
  db.SetConnected(true);
  EXPECT_EQ(connects, 2);
  EXPECT_EQ(CountRows(db, "T_OPEN"), 2);

  // Two connection objects never share a Qt connection.
  auto other = sqltest::Connect(tdb);
  // Under a shared connection name, closing db would pull the connection from under the other
  // object; the count after db.Close() shows that it does not.
  EXPECT_NE(other->ConnectionName(), db.ConnectionName());
  db.Close();
  EXPECT_TRUE(other->Connected());
  EXPECT_EQ(CountRows(*other, "T_OPEN"), 2);
}

TEST(SDatabaseDb, TransactionsCommitAndRollBack) {
  TestDatabase tdb("sdb_tx", false);
  auto db = sqltest::Connect(tdb);
  db->ExecSQL("CREATE TABLE T_TX (A INTEGER)");
  EXPECT_FALSE(db->InTransaction());
  db->StartTransaction();
  EXPECT_TRUE(db->InTransaction());
  // The refused second start must leave the first transaction open, since the insert and rollback
  // below still belong to it.
  EXPECT_THROW(db->StartTransaction(), rtl::EDatabaseError);
  db->ExecSQL("INSERT INTO T_TX (A) VALUES (1)");
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(CountRows(*db, "T_TX"), 0);

  db->StartTransaction();
  db->ExecSQL("INSERT INTO T_TX (A) VALUES (2)");
  db->Commit();
  EXPECT_EQ(CountRows(*db, "T_TX"), 1);
  // With no transaction open, both calls raise instead of being ignored, so a caller has to pair
  // them with StartTransaction.
  EXPECT_THROW(db->Commit(), rtl::EDatabaseError);
  EXPECT_THROW(db->Rollback(), rtl::EDatabaseError);

  // Closing with a transaction open rolls it back.
  db->StartTransaction();
  db->ExecSQL("INSERT INTO T_TX (A) VALUES (3)");
  db->Close();
  EXPECT_FALSE(db->InTransaction());
  db->Open();
  // Row 2 was committed earlier and row 3 was lost with the close, so one row remains.
  EXPECT_EQ(CountRows(*db, "T_TX"), 1);
}

// The Oracle-dialect texts of the suite run unchanged on the embedded and the PostgreSQL
// backends.
TEST(SDatabaseDb, OracleDialectFunctionsRunUnchanged) {
  // GN_DLOGE is used below with no CREATE TABLE, so this database has to arrive with that table in
  // place.
  TestDatabase tdb("sdb_ora");
  auto db = sqltest::Connect(tdb);
  SQuery q(db.get());
  // The last column has a blank between UPPER and its parenthesis and a parameter inside nested
  // calls; both forms must work. "  mixed Case  " loses its outer blanks and becomes "MIXED CASE",
  // the inner blank kept.
  q.SetSQL(QStringList{"SELECT 'A' || CHR(13) || CHR(10) || 'B' AS T, CHR(65) AS C,",
                       "       UPPER('abc') AS U, RTRIM('ab  ') AS R, LTRIM('  ab') AS L,",
                       "       UPPER(LTRIM(RTRIM('  xy  '))) AS B, UPPER (RTRIM(LTRIM(:P))) AS P"});
  q.ParamByName("P").SetAsString("  mixed Case  ");
  q.Open();
  EXPECT_EQ(q.FieldByName("T").AsString(), QStringLiteral("A\r\nB"));
  EXPECT_EQ(q.FieldByName("C").AsString(), QStringLiteral("A"));
  EXPECT_EQ(q.FieldByName("U").AsString(), QStringLiteral("ABC"));
  EXPECT_EQ(q.FieldByName("R").AsString(), QStringLiteral("ab"));
  EXPECT_EQ(q.FieldByName("L").AsString(), QStringLiteral("ab"));
  EXPECT_EQ(q.FieldByName("B").AsString(), QStringLiteral("XY"));
  EXPECT_EQ(q.FieldByName("P").AsString(), QStringLiteral("MIXED CASE"));

  // The error log's own insert, count and update, as the general library writes them.
  SQuery ins(db.get());
  ins.SetSQL(QStringList{
      " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
      "                       COD_EMPR, RMT_LOGP, COD_USUA, ",
      "                       COD_PROG, FEC_PROC, ", "                       RMT_THRD, TXT_ERRO  ",
      ") ", " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
      "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
      "         :PST_COD_PROG, :PDT_FEC_PROC, ", "         :PIN_RMT_THRD, :PST_TXT_ERRO  ", ") "});
  ins.ParamByName("PST_ACT_USUA").SetAsString("ana");
  ins.ParamByName("PDT_ACT_HORA").SetAsDateTime(rtl::EncodeDateTime(2024, 3, 1, 10, 0, 0, 0));
  ins.ParamByName("PST_ACT_ESTA").SetAsString("A");
  ins.ParamByName("PSM_COD_EMPR").SetAsSmallInt(1);
  ins.ParamByName("PIN_RMT_LOGP").SetAsInteger(77);
  // Stored with a trailing blank on purpose: the update and the read below find the row only
  // because they trim the column before comparing.
  ins.ParamByName("PST_COD_USUA").SetAsString("ana ");
  ins.ParamByName("PST_COD_PROG").SetAsString("NmDelvo");
  ins.ParamByName("PDT_FEC_PROC").SetAsDateTime(rtl::EncodeDate(2024, 3, 1));
  ins.ParamByName("PIN_RMT_THRD").SetAsInteger(0);
  ins.ParamByName("PST_TXT_ERRO").SetAsString("first");
  ins.ExecSQL();
  EXPECT_EQ(ins.RowsAffected(), 1);

  SQuery upd(db.get());
  upd.SetSQL(QStringList{
      " UPDATE GN_DLOGE SET ", " TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ",
      " WHERE COD_EMPR = :PSM_COD_EMPR ", "   AND RMT_LOGP = :PIN_RMT_LOGP ",
      "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
      "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ", "   AND RMT_THRD = :PIN_RMT_THRD "});
  // Joins the new text to the old with CR LF, giving "first\r\nsecond". The key values come in
  // capitals and still match "ana " and "NmDelvo", because both sides are folded by UPPER.
  upd.ParamByName("PST_TXT_ERRO").SetAsString("second");
  upd.ParamByName("PSM_COD_EMPR").SetAsSmallInt(1);
  upd.ParamByName("PIN_RMT_LOGP").SetAsInteger(77);
  upd.ParamByName("PST_COD_USUA").SetAsString("ANA");
  upd.ParamByName("PST_COD_PROG").SetAsString("NMDELVO");
  upd.ParamByName("PIN_RMT_THRD").SetAsInteger(0);
  upd.ExecSQL();
  EXPECT_EQ(upd.RowsAffected(), 1);

  SQuery read(db.get());
  // The {IF MSSQL} block holds a SQL Server table hint that neither SQLite nor PostgreSQL accepts,
  // so it has to be removed before the statement reaches them.
  read.SetSQL(
      QStringList{"SELECT *", "FROM GN_DLOGE {IF MSSQL}WITH (NOLOCK){fi}",
                  "WHERE COD_EMPR = :PSM_COD_EMPR", "  AND RMT_LOGP = :PIN_RMT_LOGP",
                  "  AND UPPER(LTRIM(RTRIM(COD_USUA))) = UPPER(RTRIM(LTRIM(:PST_COD_USUA)))",
                  "  AND UPPER(LTRIM(RTRIM(COD_PROG))) = UPPER(RTRIM(LTRIM(:PST_COD_PROG)))",
                  "  AND RMT_THRD = :PIN_RMT_THRD"});
  read.ParamByName("PSM_COD_EMPR").SetAsSmallInt(1);
  read.ParamByName("PIN_RMT_LOGP").SetAsInteger(77);
  // Blanks on both sides and mixed case: LTRIM, RTRIM and UPPER reduce this and the stored "ana "
  // to the same ANA.
  read.ParamByName("PST_COD_USUA").SetAsString(" Ana ");
  read.ParamByName("PST_COD_PROG").SetAsString("nmdelvo");
  read.ParamByName("PIN_RMT_THRD").SetAsInteger(0);
  read.Open();
  ASSERT_EQ(read.RecordCount(), 1);
  EXPECT_EQ(read.FieldByName("TXT_ERRO").AsString(), QStringLiteral("first\r\nsecond"));
  EXPECT_EQ(read.FieldByName("FEC_PROC").AsDateTime(), rtl::EncodeDate(2024, 3, 1));
}

// SQLite's own UPPER folds ASCII only; ours folds every letter, as the servers do.
TEST(SDatabaseSqlite, UpperFoldsUnicodeAndChrOutOfRangeFails) {
  TestDatabase tdb("sdb_upper", false);
  auto db = sqltest::Connect(tdb);
  SQuery q(db.get());
  q.SetSQL(QString::fromUtf8("SELECT UPPER('ñandú') AS U, LOWER('ÁRBOL') AS L, CHR(NULL) AS N"));
  q.Open();
  EXPECT_EQ(q.FieldByName("U").AsString(), QString::fromUtf8("ÑANDÚ"));
  EXPECT_EQ(q.FieldByName("L").AsString(), QString::fromUtf8("árbol"));
  EXPECT_TRUE(q.FieldByName("N").IsNull());
  q.Close();
  // NULL passed through CHR as NULL above, but a negative code names no character: the function
  // fails and the error surfaces at Open.
  q.SetSQL("SELECT CHR(-1) AS X");
  EXPECT_THROW(q.Open(), rtl::EDatabaseError);
}

TEST(SDatabaseDb, ErrorsNameTheStatementButNeverThePassword) {
  TestDatabase tdb("sdb_err", false);
  const QString secret = QStringLiteral("Zq9-secret-Pw");
  // PostgreSQL may check the password, so there the empty string makes Connect use the database's
  // own; elsewhere the secret is passed directly.
  auto db = sqltest::Connect(tdb, tdb.IsPg() ? QString() : secret);
  db->Params().Password = secret;  // as if it had been used to log in
  const QString statement = QStringLiteral("SELECT NO_COLUMN FROM NO_SUCH_TABLE_X");
  try {
    db->ExecSQL(statement);
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(statement)) << e.Message().toStdString();
    // Compared without case because PostgreSQL folds unquoted names to lower case before it
    // reports them.
    EXPECT_TRUE(e.Message().contains("no_such_table_x", Qt::CaseInsensitive))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(secret));
  }
  // A statement that echoes the password back is blotted out as well.
  SQuery q(db.get());
  // The secret is now part of the statement that the message quotes. The table name must survive
  // there while the secret is removed, so blotting out the whole statement would fail this test.
  q.SetSQL(QStringLiteral("SELECT * FROM T_MISSING WHERE X = '") + secret + u'\'');
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("T_MISSING")) << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(secret)) << e.Message().toStdString();
  }
  EXPECT_FALSE(q.Active());
}

TEST(SDatabaseDb, UnreachableDatabaseRaisesWithoutThePassword) {
  const QString secret = QStringLiteral("Zq9-secret-Pw");
  SDatabase db(testsupport::TestBackend());
  if (db.IsPostgres()) {
    db.Params().Server = QStringLiteral("127.0.0.1");
    db.Params().Port = 1;  // nothing listens there
    db.Params().Database = QStringLiteral("nowhere");
    db.Params().UserName = QStringLiteral("nobody");
    db.Params().ConnectTimeoutSec = 3;
  } else {
    // SQLite creates a missing file when it opens one, so the path goes through a folder that does
    // not exist to make the open fail.
    db.Params().Database = QDir::tempPath() + QStringLiteral("/no-such-folder-znm/x/db.sqlite");
  }
  db.Params().Password = secret;
  int connects = 0;
  db.AfterConnect = [&](SDatabase*) { ++connects; };
  try {
    db.Open();
    FAIL() << "connected";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se pudo conectar con la base de datos ")))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(secret));
  }
  EXPECT_FALSE(db.Connected());
  // AfterConnect must not run for a failed open, or its handler would work on a connection that is
  // not there.
  EXPECT_EQ(connects, 0);
  // A query on it fails the same way instead of crashing.
  SQuery q(&db);
  q.SetSQL("SELECT 1 AS X");
  EXPECT_THROW(q.Open(), rtl::EDatabaseError);
}

TEST(SDatabaseDb, UnknownDriverAndMissingConnectionRaise) {
  // An unknown name is accepted by the constructor and refused only at Open; IsKnownDriver lets a
  // caller ask beforehand, in either case of letters.
  SDatabase db("INFORMIX");
  EXPECT_THROW(db.Open(), rtl::EDatabaseError);
  EXPECT_FALSE(SDatabase::IsKnownDriver("INFORMIX"));
  EXPECT_TRUE(SDatabase::IsKnownDriver("ora"));
  SQuery q;
  q.SetSQL("SELECT 1");
  EXPECT_THROW(q.Open(), rtl::EDatabaseError);
}

// A PostgreSQL session cut during the run gives an error, then the next open works.
TEST(SDatabaseDb, LostConnectionGivesAnError) {
  TestDatabase tdb("sdb_lost", false);
  if (!tdb.IsPg()) GTEST_SKIP() << "a server session can only be cut on PostgreSQL";
  auto db = sqltest::Connect(tdb);
  SQuery pid(db.get());
  pid.SetSQL("SELECT pg_backend_pid() AS PID");
  pid.Open();
  const int backend = pid.FieldByName("PID").AsInteger();
  pid.Close();
  // Sent through tdb, not through the session being cut, which would otherwise be ending itself in
  // the middle of its own statement.
  tdb.Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
  // pg_terminate_backend only signals the server process and returns; the pause gives the session
  // time to end before the next query.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SQuery q(db.get());
  q.SetSQL("SELECT 1 AS X");
  EXPECT_THROW(q.Open(), rtl::EDatabaseError);
  db->Close();
  db->Open();
  // The same query object is used again: its failed Open must not stop it from opening on the new
  // session.
  q.Open();
  EXPECT_EQ(q.FieldByName("X").AsInteger(), 1);
}

// A writer waits for another connection's lock instead of failing at once.
TEST(SDatabaseSqlite, WriterWaitsOnABusyDatabase) {
  TestDatabase tdb("sdb_busy", false);
  auto db = sqltest::Connect(tdb);
  db->ExecSQL("CREATE TABLE T_BUSY (A INTEGER)");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(tdb.Params().database.toUtf8().constData(), &other), SQLITE_OK);
  // A raw SQLite handle acts as the second connection. BEGIN IMMEDIATE takes the write lock at
  // once, so the lock is already held when the insert below starts.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO T_BUSY VALUES (1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // The lock is released after 300 ms from another thread, because this one is blocked inside
  // ExecSQL meanwhile. The default busy timeout has to be longer than that for the insert to
  // succeed.
  std::thread holder([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_NO_THROW(db->ExecSQL("INSERT INTO T_BUSY VALUES (2)"));
  // Joined before the handle is closed, since the thread still uses it for its COMMIT.
  holder.join();
  sqlite3_close(other);
  EXPECT_EQ(CountRows(*db, "T_BUSY"), 2);

  // With no patience at all the same lock fails with the driver's message.
  db->Close();
  // Changed while the connection is closed, so that the next Open applies it.
  db->Params().BusyTimeoutMs = 0;
  db->Open();
  ASSERT_EQ(sqlite3_open(tdb.Params().database.toUtf8().constData(), &other), SQLITE_OK);
  sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  try {
    db->ExecSQL("INSERT INTO T_BUSY VALUES (3)");
    // ADD_FAILURE lets the test go on, where FAIL would return and skip the rollback and close of
    // the second handle.
    ADD_FAILURE() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("locked")) << e.Message().toStdString();
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

}  // namespace

namespace {

TEST(SDatabaseOdbc, ConnectionStringsCarryNoCredentials) {
  SDatabase ms("MSSQL");
  ms.Params().Server = "db.example";
  ms.Params().Port = 1433;
  ms.Params().Database = "Nomina";
  ms.Params().UserName = "zelmar";
  ms.Params().Password = "Zq9;secret";
  // No ODBC driver was named, so FreeTDS is the default for MSSQL. User name and password are both
  // set, yet neither appears in the string.
  EXPECT_EQ(ms.OdbcConnectionString(),
            QStringLiteral("DRIVER=FreeTDS;SERVER=db.example;PORT=1433;DATABASE=Nomina;"));
  // A DSN takes the place of driver, server and port. The database name a;b is wrapped in braces
  // because a bare semicolon would end the value.
  ms.Params().Dsn = "Nomina DSN";
  ms.Params().Database = "a;b";
  EXPECT_EQ(ms.OdbcConnectionString(), QStringLiteral("DSN=Nomina DSN;DATABASE={a;b};"));

  SDatabase ora("ORA");
  ora.Params().OdbcDriver = "Oracle 19 ODBC driver";
  ora.Params().Server = "orahost";
  ora.Params().Port = 1521;
  ora.Params().Database = "NOMINA";
  ora.Params().Password = "Zq9;secret";
  // Oracle takes its target as one DBQ value, host:port/database, instead of separate keys.
  EXPECT_EQ(ora.OdbcConnectionString(),
            QStringLiteral("DRIVER=Oracle 19 ODBC driver;DBQ=orahost:1521/NOMINA;"));
}

// Through FreeTDS to a port where no SQL Server listens.
TEST(SDatabaseOdbc, UnreachableServerRaisesWithoutThePassword) {
  SDatabase ms("MSSQL");
  ms.Params().Server = "127.0.0.1";
  ms.Params().Port = 1;
  ms.Params().Database = "Nomina";
  ms.Params().UserName = "zelmar";
  ms.Params().Password = "Zq9-secret-Pw";
  // Bounds the wait in case the connection attempt hangs instead of being refused at once.
  ms.Params().ConnectTimeoutSec = 2;
  try {
    ms.Open();
    FAIL() << "connected";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_TRUE(
        e.Message().startsWith(QStringLiteral("No se pudo conectar con la base de datos MSSQL")))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains("Zq9-secret-Pw")) << e.Message().toStdString();
  }
  EXPECT_FALSE(ms.Connected());
}

}  // namespace

namespace {

// Installation settings give where to connect, never the password.
TEST(SDatabaseOdbc, SettingsFileGivesEverythingButThePassword) {
  const QString path = testsupport::ScratchDir("sdb_ini") + QStringLiteral("/conexion.ini");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[DBGnLibre]\r\nServer=sqlhost\r\nDatabase=Nomina\r\nUserName=zelmar\r\n"
      "Password=Zq9-secret\r\nPort=1433\r\nOdbcDriver=FreeTDS\r\n");
  // Closed before the settings are read, so the buffered text is on disk by then.
  f.close();
  const SConnectionParams p = SConnectionParams::FromIni(rtl::IniFile(path), "DBGnLibre");
  EXPECT_EQ(p.Server, QStringLiteral("sqlhost"));
  EXPECT_EQ(p.Database, QStringLiteral("Nomina"));
  EXPECT_EQ(p.UserName, QStringLiteral("zelmar"));
  EXPECT_EQ(p.Port, 1433);
  EXPECT_EQ(p.OdbcDriver, QStringLiteral("FreeTDS"));
  // The file does contain a Password line; FromIni must leave it out, so the password has to be
  // supplied by other means.
  EXPECT_TRUE(p.Password.isEmpty());
}

}  // namespace
