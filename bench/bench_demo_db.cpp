// Writing the demo data: 1,000,000 movements into a fresh SQLite file.
#include "demodb/DemoDb.h"
#include "generator/ServerProviders.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

namespace {

// Each iteration writes a whole database and deletes it again, both within the measured time.
void BM_DemoDbWriteMovementsSqlite(benchmark::State& state) {
  QTemporaryDir dir;
  demodb::DemoOptions options;
  options.movements = static_cast<int>(state.range(0));
  options.companies = 4;
  options.dates = 12;
  options.costCentres = 20;
  int n = 0;
  for (auto _ : state) {
    // The counter gives each iteration its own name, demo0.db, demo1.db and so on, so the database
    // is never written over an earlier one.
    const QString path = dir.filePath(QStringLiteral("demo%1.db").arg(n++));
    const demodb::DemoSummary summary = demodb::CreateDemoDatabaseFile(path, options);
    benchmark::DoNotOptimize(summary.movements);
    QFile::remove(path);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DemoDbWriteMovementsSqlite)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Fetching the movements of a run through the data server into a client dataset.
void BM_DataServerFetchMovementsSqlite(benchmark::State& state) {
  // The library may call this function more than once, so the folder, the path and the flag are
  // static and the file is made only the first time. The flag doesn't look at the size asked for:
  // calls with another Arg would read the file of the first.
  static QTemporaryDir dir;
  static const QString path = dir.filePath(QStringLiteral("fetch.db"));
  static bool made = false;
  demodb::DemoOptions options;
  options.movements = static_cast<int>(state.range(0));
  options.percentR = 0;
  if (!made) {
    demodb::CreateDemoDatabaseFile(path, options);
    made = true;
  }
  SConnectionParams params;
  params.Database = path;
  SDCOMConnection connection;
  connection.SetDatabase(QStringLiteral("SQLITE"), params);
  // The run's selection, as the data module gives it to the server.
  generator::RegistrarProveedores(connection.Server());
  SClientDataSet movements;
  movements.SetRemoteServer(&connection);
  movements.SetProviderName(QStringLiteral("DSPNmNCMov"));
  for (auto _ : state) {
    // Each iteration opens and closes the dataset, so the rows are fetched anew and not just
    // counted again.
    movements.Open();
    benchmark::DoNotOptimize(movements.RecordCount());
    movements.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataServerFetchMovementsSqlite)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The per-movement questions of a run: one small statement, new values each time.
void BM_DataServerPointQueriesSqlite(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("point.db"));
  demodb::DemoOptions options;
  options.movements = 1000;
  demodb::CreateDemoDatabaseFile(path, options);
  SConnectionParams params;
  params.Database = path;
  SDCOMConnection connection;
  connection.SetDatabase(QStringLiteral("SQLITE"), params);
  SClientDataSet rule;
  rule.SetRemoteServer(&connection);
  rule.SetProviderName(QStringLiteral("DtsPTemporal"));
  rule.SetSQL({QStringLiteral("SELECT MAN_CCOS FROM NM_NCMCO"),
               QStringLiteral("WHERE COD_EMPR = :E AND COD_CONT = :C AND COD_CUEN = :K")});
  const QString accounts[] = {QStringLiteral("510506"), QStringLiteral("250505"),
                              QStringLiteral("237005")};
  // A run reads inside one transaction: SQLite then takes its file lock once.
  std::unique_ptr<host::TReadTransactionGuard> guard;
  // Arg 0 leaves the guard empty, and Arg 1 holds one read transaction over the whole loop. The
  // guard is declared after the connection, so it is destroyed first, while the connection still
  // exists.
  if (state.range(0)) guard = std::make_unique<host::TReadTransactionGuard>(connection.AppServer());
  int i = 0;
  for (auto _ : state) {
    // Closed before the parameters change, so that Open runs the statement with the new values.
    rule.Close();
    // Parameters go by position: :E, :C, :K. The three remainders repeat after 12 rounds; i = 5
    // gives company 2, contract value 1 and account 237005.
    rule.Params()[0].SetAsSmallInt(static_cast<std::int16_t>(1 + i % 2));
    rule.Params()[1].SetAsSmallInt(static_cast<std::int16_t>(1 + (i / 2) % 2));
    rule.Params()[2].SetAsString(accounts[i % 3]);
    rule.Open();
    benchmark::DoNotOptimize(rule.RecordCount());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataServerPointQueriesSqlite)
    ->ArgName("in_read_transaction")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN because Qt needs an application object before its SQL
// drivers are loaded.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
