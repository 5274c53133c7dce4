/*
 * Creates a throwaway database on the backend the environment selects, keeps connections to it,
 * and drops a server database at the end. The constructor fills params_ first, then creates the
 * database through a short admin connection where a server is involved, then opens the main
 * connection and may build the schema. Open and the destructor read params_ again to choose a
 * driver and a way to clean up. Connections live in Qt's registry by name, so handles and queries
 * must be gone before a name is removed.
 */
#include "TestDatabase.h"

#include "SqlConnectionParams.h"
#include "TestSupport.h"
#include "demodb/DemoDb.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace testsupport {

namespace {

QString Env(const char* name) { return qEnvironmentVariable(name); }

// Twelve lower-case hex digits, such as 3f2a9c01b7de, since Id128 has neither braces nor dashes.
// The name goes unquoted into CREATE DATABASE, where PostgreSQL folds it to lower case, while a
// connection takes it literally; lower case keeps both the same.
QString UniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12).toLower(); }

// A QtSql connection through the test's own drivers (odbcinst.ini of the test
// environment), configured as the product's connections are.
void ConfigureOdbc(QSqlDatabase& db, const DbParams& p) {
  sql::MakeDialect(QString::fromLatin1(sql::kDriverOdbc))->Configure(db, ToConnectionParams(p));
}

// The MariaDB server's own database for creating and dropping the tests' databases.
void WithMariaDbAdmin(const DbParams& base, const QString& statement) {
  const QString name = QStringLiteral("znm-test-admin-") + UniqueSuffix();
  {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    DbParams p = base;
    // The target database does not exist yet, or is about to be dropped, so this copy of the
    // parameters names another one to connect to.
    p.database = Env("ZNM_MARIADB_DATABASE");
    ConfigureOdbc(admin, p);
    // A failure is kept as text and thrown only after the connection is out of the registry, so
    // both outcomes share one cleanup.
    QString message;
    if (!admin.open()) {
      message = QStringLiteral("MariaDB test server not reachable: ") + admin.lastError().text();
    } else {
      QSqlQuery q(admin);
      if (!q.exec(statement)) message = q.lastError().text();
    }
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    if (!message.isEmpty()) throw rtl::EDatabaseError(message);
  }
}

void ApplyPg(QSqlDatabase& db, const DbParams& p) {
  db.setHostName(p.server);
  // An unset port variable arrives as 0 through toInt and leaves the driver's default port.
  if (p.port > 0) db.setPort(p.port);
  db.setUserName(p.user);
  if (!p.password.isEmpty()) db.setPassword(p.password);
  db.setDatabaseName(p.database);
}

// Server-side work (create and drop of the database) goes through a short connection to
// the cluster's own test database.
template <typename Fn>
void WithAdminConnection(const DbParams& base, Fn fn) {
  const QString name = QStringLiteral("znm-test-admin-") + UniqueSuffix();
  {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    DbParams p = base;
    p.database =
        Env("ZNM_PG_DATABASE").isEmpty() ? QStringLiteral("postgres") : Env("ZNM_PG_DATABASE");
    ApplyPg(admin, p);
    if (!admin.open()) {
      const QString message = admin.lastError().text();
      admin = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw rtl::EDatabaseError(QStringLiteral("PostgreSQL test cluster not reachable: ") +
                                message);
    }
    QSqlQuery q(admin);
    try {
      fn(q);
    } catch (...) {
      // An exception from fn passes on unchanged, but only after the query, the handle and the
      // registered name are released in that order.
      q = QSqlQuery();
      admin.close();
      admin = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw;
    }
    q = QSqlQuery();
    admin.close();
  }
  QSqlDatabase::removeDatabase(name);
}

}  // namespace

// Case does not matter: pg gives PG. An unset or unknown value, such as mysql, falls through to
// SQLITE.
QString TestBackend() {
  const QString b = Env("ZNM_TEST_BACKEND").toUpper();
  for (const char* known : {"PG", "ODBC_MARIADB", "ODBC_PG", "ODBC_SQLITE"})
    if (b == QLatin1String(known)) return b;
  return QStringLiteral("SQLITE");
}

TestDatabase::TestDatabase(const QString& tag, bool withSchema) {
  connectionName_ = QStringLiteral("znm-test-") + tag + QLatin1Char('-') + UniqueSuffix();
  const QString backend = TestBackend();
  if (backend == QLatin1String("ODBC_MARIADB")) {
    params_.driverName = QStringLiteral("ODBC");
    params_.odbcDriver = QStringLiteral("MariaDB");
    params_.server = Env("ZNM_MARIADB_HOST");
    params_.port = Env("ZNM_MARIADB_PORT").toInt();
    params_.user = Env("ZNM_MARIADB_USER");
    params_.password = Env("ZNM_MARIADB_PASSWORD");
    params_.database = QStringLiteral("znm_t_") + UniqueSuffix();
    WithMariaDbAdmin(params_, QStringLiteral("CREATE DATABASE ") + params_.database +
                                  QStringLiteral(" CHARACTER SET utf8mb4"));
  } else if (backend == QLatin1String("ODBC_SQLITE")) {
    params_.driverName = QStringLiteral("ODBC");
    params_.odbcDriver = QStringLiteral("SQLite3");
    // A file needs no server work: OnPostgres and OnMariaDb are both false here, so the destructor
    // only closes connections.
    params_.database = ScratchDir(tag) + QStringLiteral("/test.db");
  } else if (backend == QLatin1String("PG") || backend == QLatin1String("ODBC_PG")) {
    params_.driverName = QStringLiteral("PG");
    if (backend == QLatin1String("ODBC_PG")) {
      // Replacing PG with ODBC makes IsPg false, while odbcDriver makes IsOdbc and OnPostgres
      // true: Open takes the ODBC path, yet create and drop still use the native PostgreSQL
      // connection.
      params_.driverName = QStringLiteral("ODBC");
      params_.odbcDriver = QStringLiteral("PostgreSQL");
    }
    params_.server = Env("ZNM_PG_HOST").isEmpty() ? Env("ZNM_PG_SOCKET_DIR") : Env("ZNM_PG_HOST");
    params_.port = Env("ZNM_PG_PORT").toInt();
    params_.user = Env("ZNM_PG_USER");
    params_.database = QStringLiteral("znm_t_") + UniqueSuffix();
    WithAdminConnection(params_, [this](QSqlQuery& q) {
      // The name is ours (letters and digits), so it may go into the statement text.
      if (!q.exec(QStringLiteral("CREATE DATABASE ") + params_.database))
        throw rtl::EDatabaseError(q.lastError().text());
    });
  } else {
    params_.driverName = QStringLiteral("SQLITE");
    params_.database = ScratchDir(tag) + QStringLiteral("/test.db");
  }
  QSqlDatabase db = Open(connectionName_);
  if (withSchema) demodb::CreateSchema(db);
}

bool TestDatabase::OnPostgres() const {
  return IsPg() || params_.odbcDriver == QLatin1String("PostgreSQL");
}

bool TestDatabase::OnMariaDb() const { return params_.odbcDriver == QLatin1String("MariaDB"); }

TestDatabase::~TestDatabase() {
  // The handle from database() is a temporary that dies with its statement, so removeDatabase
  // finds none left from here. The false argument keeps a closed connection from being reopened
  // just to close it.
  for (const QString& name : extraConnections_) {
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
  }
  QSqlDatabase::database(connectionName_, false).close();
  QSqlDatabase::removeDatabase(connectionName_);
  if (OnMariaDb()) {
    // An exception leaving a destructor would end the whole test program, so a failed admin
    // connection is swallowed.
    try {
      WithMariaDbAdmin(params_, QStringLiteral("DROP DATABASE IF EXISTS ") + params_.database);
    } catch (const rtl::Exception&) {
      // The server went away: its folder goes with it.
    }
  } else if (OnPostgres()) {
    try {
      WithAdminConnection(params_, [this](QSqlQuery& q) {
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + params_.database +
               QStringLiteral(" WITH (FORCE)"));
      });
    } catch (const rtl::Exception&) {
      // The cluster went away: the whole folder goes with it.
    }
  }
}

QSqlDatabase TestDatabase::Connection() const {
  return QSqlDatabase::database(connectionName_, false);
}

QSqlDatabase TestDatabase::OpenConnection(const QString& name) {
  QSqlDatabase db = Open(name);
  // Recorded only after Open succeeds; on failure Open has already removed the name.
  extraConnections_ << name;
  return db;
}

QSqlDatabase TestDatabase::Open(const QString& name) {
  QSqlDatabase db;
  if (IsOdbc()) {
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    // A copy, because params_.server must keep the socket folder: the destructor's admin
    // connection still reaches the cluster through it.
    DbParams p = params_;
    // psqlODBC reaches the cluster by its host address.
    if (OnPostgres() && Env("ZNM_PG_HOST").isEmpty()) p.server = QStringLiteral("127.0.0.1");
    ConfigureOdbc(db, p);
  } else if (IsPg()) {
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    ApplyPg(db, params_);
  } else {
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(params_.database);
    // A statement that meets another connection's lock waits up to 5000 ms before it fails as
    // busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  }
  if (!db.open()) {
    const QString message = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw rtl::EDatabaseError(QStringLiteral("Cannot open the test database: ") + message);
  }
  // The tests' own statements are standard SQL, as the product's dialect makes MariaDB read.
  if (OnMariaDb())
    QSqlQuery(db).exec(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',ANSI')"));
  return db;
}

void TestDatabase::Exec(const QString& sql) {
  QSqlQuery q(Connection());
  if (!q.exec(sql)) throw rtl::EDatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
}

QVariant TestDatabase::Scalar(const QString& sql) {
  QSqlQuery q(Connection());
  if (!q.exec(sql)) throw rtl::EDatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
  // A fresh result stands before its first row, so next() must come before value(0); further rows
  // are ignored.
  return q.next() ? q.value(0) : QVariant();
}

}  // namespace testsupport
