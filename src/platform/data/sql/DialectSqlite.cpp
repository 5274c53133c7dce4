// The embedded SQLite: one file, ISO text for date-times, the file's write lock taken
// at the start of a writing transaction, the suite's functions registered per connection.
#include "platform/data/sql/DialectBackends.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SqliteFunctions.h"
#include "platform/rtl/Exception.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace sql {

namespace {

class SqliteDialect final : public Dialect {
 public:
  QString DriverName() const override { return QString::fromLatin1(kDriverSqlite); }
  Engine EngineKind() const override { return Engine::Sqlite; }
  QString QtDriver() const override { return QStringLiteral("QSQLITE"); }
  Server ServerKind() const override { return Server::Sqlite; }

  void CheckParams(const SConnectionParams& params) const override {
    if (params.Database.isEmpty())
      throw rtl::EDatabaseError(
          QStringLiteral("No se indicó el archivo de la base de datos SQLITE"));
  }

  void Configure(QSqlDatabase& db, const SConnectionParams& params) const override {
    db.setDatabaseName(params.Database);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(params.BusyTimeoutMs));
  }

  QString DescribeTarget(const SConnectionParams& params) const override {
    return QStringLiteral("No se pudo conectar con la base de datos SQLITE \"%1\"")
        .arg(params.Database);
  }

  void AfterOpen(QSqlDatabase& db) override {
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
      throw rtl::EDatabaseError(pragma.lastError().text() +
                                QStringLiteral("\nSQL: PRAGMA foreign_keys = ON"));
    if (!RegisterSqliteFunctions(db))
      throw rtl::EDatabaseError(
          QStringLiteral("No se pudieron registrar las funciones SQL de la conexión SQLITE"));
  }

  bool WouldCreateDatabase(const SConnectionParams& params) const override {
    const QString file = params.Database.trimmed();
    return !file.isEmpty() && file != QLatin1String(":memory:") &&
           !file.startsWith(QLatin1String("file:")) && !QFileInfo::exists(file);
  }

  // SQLite would prepare the first statement only.
  bool OneStatementPerQuery() const override { return true; }
  DateBinding Dates() const override { return DateBinding::IsoText; }
  ColumnTypes ColumnTypeSource() const override { return ColumnTypes::SqliteDeclared; }
  QString BeginForWriting() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
  // Every reader of the run sees the snapshot of the run's connection.
  bool ReadsInTransaction() const override { return true; }
  // The file's write lock, taken at the transaction's start, already holds the counter.
  QString LockCounterTable(const QString&) const override { return QString(); }
};

}  // namespace

std::unique_ptr<Dialect> MakeSqliteDialect() { return std::make_unique<SqliteDialect>(); }

}  // namespace sql
