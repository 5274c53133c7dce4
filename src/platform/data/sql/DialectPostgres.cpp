// PostgreSQL through Qt's native driver: ISO text for date-times (cast by the server to
// the parameter's type), a repeatable-read snapshot for a run's reads, savepoints around
// rows that may fail, since one failed statement ends the whole transaction.
#include "platform/data/sql/DialectBackends.h"
#include "platform/data/sql/SDatabase.h"

namespace sql {

namespace {

class PostgresDialect final : public Dialect {
 public:
  QString DriverName() const override { return QString::fromLatin1(kDriverPostgres); }
  Engine EngineKind() const override { return Engine::Postgres; }
  QString QtDriver() const override { return QStringLiteral("QPSQL"); }
  Server ServerKind() const override { return Server::Postgres; }

  void Configure(QSqlDatabase& db, const SConnectionParams& params) const override {
    db.setHostName(params.Server);
    if (params.Port > 0) db.setPort(params.Port);
    db.setDatabaseName(params.Database);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(params.ConnectTimeoutSec));
    db.setUserName(params.UserName);
    db.setPassword(params.Password);
  }

  // PostgreSQL would run the second statement while preparing the first.
  bool OneStatementPerQuery() const override { return true; }
  DateBinding Dates() const override { return DateBinding::IsoText; }
  ColumnTypes ColumnTypeSource() const override { return ColumnTypes::PostgresOid; }
  bool ReadsInTransaction() const override { return true; }
  QStringList ReadTransactionSettings() const override {
    return {QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")};
  }
  bool FailedStatementEndsTransaction() const override { return true; }
};

}  // namespace

std::unique_ptr<Dialect> MakePostgresDialect() { return std::make_unique<PostgresDialect>(); }

}  // namespace sql
