// Writing the demo data: 1,000,000 movements into a fresh SQLite file.
#include "demodb/DemoDb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

void BM_DemoDbWriteMovementsSqlite(benchmark::State& state) {
  QTemporaryDir dir;
  demodb::DemoOptions options;
  options.movements = static_cast<int>(state.range(0));
  options.companies = 4;
  options.dates = 12;
  options.costCentres = 20;
  int n = 0;
  for (auto _ : state) {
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
