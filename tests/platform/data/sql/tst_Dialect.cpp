// The backends' dialects without a server: what each name makes, the connection strings
// and the refusals unixODBC's catalogue decides (the test's own odbcinst.ini and odbc.ini).
#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Engine and server are separate answers: MSSQL and ORA both go through the ODBC engine yet
// already name their server, while plain ODBC stays Unknown because nothing has been connected.
TEST(Dialect, EachDriverNameHasItsDialect) {
  struct Caso {
    const char* name;
    sql::Engine engine;
    sql::Server server;
    bool readTransaction;
    const char* savepoint;
    int sessionSettings;
  };
  const Caso casos[] = {
      {"SQLITE", sql::Engine::Sqlite, sql::Server::Sqlite, true, "SAVEPOINT s", 0},
      {"PG", sql::Engine::Postgres, sql::Server::Postgres, true, "SAVEPOINT s", 0},
      {"MSSQL", sql::Engine::Odbc, sql::Server::SqlServer, false, "SAVE TRANSACTION s", 2},
      {"ORA", sql::Engine::Odbc, sql::Server::Oracle, false, "SAVEPOINT s", 1},
      {"ODBC", sql::Engine::Odbc, sql::Server::Unknown, false, "SAVEPOINT s", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.name);
    const auto d = sql::MakeDialect(QString::fromLatin1(c.name));
    // Fatal, since the checks below dereference the pointer and an unknown name yields null.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->DriverName(), QString::fromLatin1(c.name));
    EXPECT_EQ(d->EngineKind(), c.engine);
    EXPECT_EQ(d->ServerKind(), c.server);
    EXPECT_EQ(d->ReadsInTransaction(), c.readTransaction);
    EXPECT_EQ(d->Savepoint(QStringLiteral("s")), QString::fromLatin1(c.savepoint));
    EXPECT_EQ(d->SessionSettings().size(), c.sessionSettings);
    // Worked out from the server instead of having a column of its own: true for the ORA row,
    // false for the other four.
    EXPECT_EQ(d->WritesLogRowNumber(), c.server == sql::Server::Oracle);
    // Before a connection has asked its driver, texts take the plain marker.
    EXPECT_EQ(d->TextMarker(), QStringLiteral("?"));
  }
  // Names are the suite's, as connections hold them (upper case).
  EXPECT_FALSE(sql::MakeDialect(QStringLiteral("mssql")));
  // An unknown name gives a null dialect, not an exception, so callers have to test the result.
  EXPECT_FALSE(sql::MakeDialect(QStringLiteral("INFORMIX")));
}

// One parameter set is changed step by step, so each expectation depends on the edits above it.
// The strings are compared whole, which also shows that the password set here does not appear in
// them.
TEST(Dialect, OdbcConnectionStringsPerFlavour) {
  SConnectionParams p;
  p.Server = QStringLiteral("db.example");
  p.Port = 3306;
  p.Database = QStringLiteral("nomina");
  p.Password = QStringLiteral("Zq9;secret");
  p.OdbcDriver = QStringLiteral("MariaDB");
  const auto odbc = sql::MakeDialect(QStringLiteral("ODBC"));
  EXPECT_EQ(odbc->OdbcConnectionString(p),
            QStringLiteral("DRIVER=MariaDB;SERVER=db.example;PORT=3306;DATABASE=nomina;"));
  // A data source takes the place of driver, server and port, while the database is still sent.
  // The name holds braces, so it is wrapped in a pair of them and its closing brace is doubled:
  // `Nómina {prueba}` becomes `{Nómina {prueba}}}`.
  p.Dsn = QStringLiteral("Nómina {prueba}");
  EXPECT_EQ(odbc->OdbcConnectionString(p),
            QStringLiteral("DSN={Nómina {prueba}}};DATABASE=nomina;"));
  p.Dsn.clear();
  p.OdbcDriver.clear();
  // SQL Server's default driver is FreeTDS; Oracle has none.
  EXPECT_EQ(sql::MakeDialect(QStringLiteral("MSSQL"))->OdbcConnectionString(p),
            QStringLiteral("DRIVER=FreeTDS;SERVER=db.example;PORT=3306;DATABASE=nomina;"));
  EXPECT_EQ(sql::MakeDialect(QStringLiteral("SQLITE"))->OdbcConnectionString(p), QString());
}

// The test environment registers Debian's drivers under MariaDB, PostgreSQL, SQLite3 and
// FreeTDS, and no data source.
TEST(Dialect, DriversAndSourcesUnixOdbcDoesNotKnowAreRefusedBeforeConnecting) {
  struct Caso {
    const char* driver;
    const char* odbcDriver;
    const char* dsn;
    const char* message;  // empty: accepted
  };
  // The last two rows are accepted: MSSQL falls back on its default driver where ORA and ODBC have
  // none, and "sqlite3" finds the registered SQLite3 despite its case.
  const Caso casos[] = {
      {"ODBC", "Nadie ODBC", "", "El controlador ODBC \"Nadie ODBC\" no está registrado"},
      {"MSSQL", "", "no_existe", "El origen de datos ODBC \"no_existe\" no está definido"},
      {"ORA", "", "", "ORA necesita un controlador ODBC registrado"},
      {"ODBC", "", "", "ODBC necesita un controlador ODBC registrado"},
      {"MSSQL", "", "", ""},
      {"ODBC", "sqlite3", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.driver) + " " + c.odbcDriver + " " + c.dsn);
    SDatabase db(QString::fromLatin1(c.driver));
    db.Params().Server = QStringLiteral("127.0.0.1");
    db.Params().Database = QStringLiteral("nomina");
    db.Params().OdbcDriver = QString::fromUtf8(c.odbcDriver);
    db.Params().Dsn = QString::fromUtf8(c.dsn);
    const QString expected = QString::fromUtf8(c.message);
    // Both outcomes pass through here: returning is right only when no message is expected,
    // throwing only when one is.
    try {
      db.Dialect().CheckParams(db.Params());
      EXPECT_TRUE(expected.isEmpty()) << "accepted";
    } catch (const rtl::EDatabaseError& e) {
      // The emptiness test is needed because any text starts with an empty string, so a refusal of
      // an accepted row would otherwise pass.
      EXPECT_TRUE(!expected.isEmpty() && e.Message().startsWith(expected)) << e.what();
      EXPECT_FALSE(e.Message().contains(u'\n'));
      // Open refuses the same way, never reaching the driver manager.
      EXPECT_THROW(db.Open(), rtl::EDatabaseError);
    }
  }
}

// Adds its section to the file ODBCINI names, and the section stays there after the test. The
// refusals test looks for another name, "no_existe", so it is not affected.
TEST(Dialect, ADataSourceOfTheTestsOdbcIniIsKnown) {
  QFile ini(qEnvironmentVariable("ODBCINI"));
  ASSERT_TRUE(ini.open(QIODevice::Append));
  ini.write("[znm_prueba]\nDriver=SQLite3\nDatabase=/nonexistent/x.db\n");
  // Closing writes out the buffered section, so the lookup that follows can find it in the file.
  ini.close();
  SDatabase db(QStringLiteral("ODBC"));
  db.Params().Dsn = QStringLiteral("znm_prueba");
  EXPECT_NO_THROW(db.Dialect().CheckParams(db.Params()));
  // No database was set and the name needs no braces, so the data source is all the string holds.
  EXPECT_EQ(db.OdbcConnectionString(), QStringLiteral("DSN=znm_prueba;"));
}

}  // namespace
