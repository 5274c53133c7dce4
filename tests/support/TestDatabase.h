#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace testsupport {

// "SQLITE" (the default), "PG", or a database reached through unixODBC: "ODBC_MARIADB"
// (the test MariaDB server), "ODBC_PG" (the test PostgreSQL through psqlODBC) or
// "ODBC_SQLITE" (a file through the SQLite ODBC driver), from ZNM_TEST_BACKEND.
QString TestBackend();

// Where and how a test database is reached, for helpers that open connections of their
// own (SDatabase and the like). The driver name is the system's: "SQLITE", "PG" or "ODBC".
struct DbParams {
  QString driverName;
  QString odbcDriver;  // ODBC: the driver of the test's odbcinst.ini
  QString database;    // SQLite: the file; PostgreSQL: the database name
  QString server;      // PostgreSQL: host address, or the socket folder when no host is set
  int port = 0;
  QString user;
  QString password;  // empty: the throwaway cluster trusts local users
};

// A scratch database holding the suite's schema (unless told otherwise) on the backend
// ZNM_TEST_BACKEND chooses. SQLite: a file in a fresh ScratchDir. PostgreSQL: a uniquely
// named database created on the cluster that ZNM_PG_HOST, ZNM_PG_PORT,
// ZNM_PG_SOCKET_DIR, ZNM_PG_USER and ZNM_PG_DATABASE describe, dropped by the destructor
// (connections still open to it are cut). Raises rtl::EDatabaseError when the server
// cannot be reached.
class TestDatabase {
 public:
  explicit TestDatabase(const QString& tag = QStringLiteral("db"), bool withSchema = true);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool IsPg() const { return params_.driverName == QLatin1String("PG"); }
  bool IsOdbc() const { return !params_.odbcDriver.isEmpty(); }
  // The server behind the connection, whichever driver reaches it.
  bool OnPostgres() const;
  bool OnMariaDb() const;
  const DbParams& Params() const { return params_; }

  // The open QtSql connection of this database, and its name for QSqlDatabase::database.
  QString ConnectionName() const { return connectionName_; }
  QSqlDatabase Connection() const;

  // Another QtSql connection to the same database under the given name; closed and
  // removed by the destructor.
  QSqlDatabase OpenConnection(const QString& name);

  // Runs one statement on the main connection; raises rtl::EDatabaseError on failure.
  void Exec(const QString& sql);
  // The first column of the first row of a query, invalid when there is no row.
  QVariant Scalar(const QString& sql);

 private:
  QSqlDatabase Open(const QString& name);

  DbParams params_;
  QString connectionName_;
  QStringList extraConnections_;
};

}  // namespace testsupport
