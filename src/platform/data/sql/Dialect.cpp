/*
 * Supplies the default behaviour that backends inherit and the lookups that choose one. A session
 * protocol becomes a driver name, and MakeDialect turns that name into a dialect object. EngineOf
 * and ServerOf work the other way, classifying an existing Qt connection by its Qt driver name.
 */
#include "platform/data/sql/Dialect.h"

#include "platform/data/sql/DialectBackends.h"
#include "platform/data/sql/SDatabase.h"

namespace sql {

void Dialect::CheckParams(const SConnectionParams&) const {}

QString Dialect::DescribeTarget(const SConnectionParams& params) const {
  // A DSN replaces both server and port in the message; without one, server "srv" and port 5432
  // give "srv:5432".
  QString where = params.Dsn.isEmpty() ? params.Server : QStringLiteral("DSN ") + params.Dsn;
  if (params.Port > 0 && params.Dsn.isEmpty()) where += u':' + QString::number(params.Port);
  // All four values go in through one arg call, so a "%1" inside a database name is not
  // substituted again.
  return QStringLiteral(
             "No se pudo conectar con la base de datos %1 \"%2\" en %3 como el usuario \"%4\"")
      .arg(DriverName(), params.Database, where, params.UserName);
}

void Dialect::ForgetPassword(QSqlDatabase& db, const SConnectionParams&) const {
  db.setPassword(QString());
}

void Dialect::AfterOpen(QSqlDatabase&) {}

bool Dialect::WouldCreateDatabase(const SConnectionParams&) const { return false; }

// The name is inserted unquoted here and in the two methods below, so it must be a valid
// identifier, the same in all three.
QString Dialect::Savepoint(const QString& name) const {
  return QStringLiteral("SAVEPOINT ") + name;
}

QString Dialect::RollbackToSavepoint(const QString& name) const {
  return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QString Dialect::ReleaseSavepoint(const QString& name) const {
  return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

QString Dialect::AppendLine(const QString& column, const QString& param) const {
  // Both %1 marks take the column: "C" and "?" give " C = C || CHR(13)||CHR(10) || ? ". With the
  // standard || operator a null column stays null.
  return QStringLiteral(" %1 = %1 || CHR(13)||CHR(10) || %2 ").arg(column, param);
}

QString Dialect::LockCounterTable(const QString& table) const {
  // In PostgreSQL this mode conflicts with itself, so a second transaction asking for it waits
  // until the first ends, while plain reads go on.
  return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table);
}

std::unique_ptr<Dialect> MakeDialect(const QString& driverName) {
  if (driverName == QLatin1String(kDriverSqlite)) return MakeSqliteDialect();
  if (driverName == QLatin1String(kDriverPostgres)) return MakePostgresDialect();
  if (driverName == QLatin1String(kDriverSqlServer)) return MakeOdbcDialect(OdbcFlavour::SqlServer);
  if (driverName == QLatin1String(kDriverOracle)) return MakeOdbcDialect(OdbcFlavour::Oracle);
  if (driverName == QLatin1String(kDriverOdbc)) return MakeOdbcDialect(OdbcFlavour::Generic);
  return nullptr;
}

// Asking the factory keeps this answer in step with MakeDialect, at the cost of building a dialect
// and dropping it.
bool IsKnownDriverName(const QString& driverName) { return MakeDialect(driverName) != nullptr; }

QStringList KnownDriverNames() {
  QStringList names;
  // A separate list from the factory's tests: a new driver must be added to both.
  for (const char* name :
       {kDriverSqlite, kDriverPostgres, kDriverSqlServer, kDriverOracle, kDriverOdbc})
    names << QString::fromLatin1(name);
  return names;
}

QString DriverForProtocol(const QString& protocol) {
  const QString p = protocol.trimmed().toUpper();
  if (p == QLatin1String("POSTGRES") || p == QLatin1String("POSTGRESQL"))
    return QString::fromLatin1(kDriverPostgres);
  if (p == QLatin1String("SQLSERVER")) return QString::fromLatin1(kDriverSqlServer);
  if (p == QLatin1String("ORACLE")) return QString::fromLatin1(kDriverOracle);
  // Tested after trimming and upper-casing, so " ora " gives "ORA", while an empty or unknown
  // protocol falls through to SQLite.
  if (!p.isEmpty() && IsKnownDriverName(p)) return p;
  return QString::fromLatin1(kDriverSqlite);
}

Engine EngineOf(const QSqlDatabase& db) {
  if (db.driverName() == QLatin1String("QSQLITE")) return Engine::Sqlite;
  if (db.driverName() == QLatin1String("QPSQL")) return Engine::Postgres;
  // Any other Qt driver counts as Odbc here, whereas ServerOf answers Unknown for it.
  return Engine::Odbc;
}

Server ServerOf(const QSqlDatabase& db) {
  if (db.driverName() == QLatin1String("QSQLITE")) return Server::Sqlite;
  if (db.driverName() == QLatin1String("QPSQL")) return Server::Postgres;
  // The QODBC name does not tell which server is behind it, so the connection itself is passed on.
  if (db.driverName() == QLatin1String("QODBC")) return OdbcServerOf(db);
  return Server::Unknown;
}

}  // namespace sql
