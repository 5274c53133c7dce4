// The general library's utilities: political-division names from the client caches (first
// call with the four table reads, later calls searching the cached rows), and the
// calendar and rounding helpers the processes call per employee or per movement.
#include "general_library/UGnLibre.h"
#include "host/core/SDCOMConnection.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// A SQLite file with the two tables and many divisions: 32 departments of 100
// municipalities of 10 localities each under one country.
const QString& DivisionsFile() {
  // Both statics live until the program ends, so the file serves all the benchmarks here that open
  // it, and QTemporaryDir deletes it at exit. The first call builds the tables; later calls just
  // return the path.
  static QTemporaryDir dir;
  static const QString path = dir.filePath(QStringLiteral("divipol.db"));
  static bool made = false;
  if (!made) {
    {
      // The inner block destroys the query and the connection object before removeDatabase runs
      // below. Qt requires that order: removing a connection that is still referenced leaves its
      // queries unusable and prints a warning.
      QSqlDatabase db =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_divipol"));
      db.setDatabaseName(path);
      db.open();
      QSqlQuery q(db);
      q.exec(QStringLiteral(
          "CREATE TABLE gn_paise (cod_pais SMALLINT NOT NULL PRIMARY KEY, nom_pais VARCHAR(40) "
          "NOT NULL, abr_pais VARCHAR(8), ind_pais INTEGER, cod_mone SMALLINT, act_usua "
          "VARCHAR(8), act_hora TIMESTAMP, act_esta VARCHAR(1))"));
      q.exec(QStringLiteral(
          "CREATE TABLE gn_divip (cod_pais SMALLINT NOT NULL, cod_dpto SMALLINT NOT NULL, "
          "cod_mpio SMALLINT NOT NULL, cod_loca SMALLINT NOT NULL, nom_mpio VARCHAR(30) NOT "
          "NULL, PRIMARY KEY (cod_pais, cod_dpto, cod_mpio, cod_loca))"));
      // One transaction covers the whole fill. Without it SQLite would commit each insert
      // separately, which is far slower for this many rows.
      db.transaction();
      q.exec(QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (900, 'BENCH')"));
      q.prepare(QStringLiteral("INSERT INTO gn_divip VALUES (900, ?, ?, ?, ?)"));
      // Municipality 0 gets a single row with locality 0, and municipalities 1 to 100 get
      // localities 0 to 10. That makes 1 + 100 * 11 = 1101 rows per department, 35,232 in all.
      for (int d = 1; d <= 32; ++d)
        for (int m = 0; m <= 100; ++m)
          for (int l = 0; l <= (m == 0 ? 0 : 10); ++l) {
            q.addBindValue(d);
            q.addBindValue(m);
            q.addBindValue(l);
            q.addBindValue(QStringLiteral("LUGAR %1-%2-%3").arg(d).arg(m).arg(l));
            q.exec();
          }
      db.commit();
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_divipol"));
    made = true;
  }
  return path;
}

// The first call also builds the file, so the benchmarks call this before their timed loops.
SConnectionParams Params() {
  SConnectionParams p;
  p.Database = DivisionsFile();
  return p;
}

void BM_LocalQuerysFirstCall(benchmark::State& state) {
  SDCOMConnection connection;
  connection.SetDatabase(QStringLiteral("SQLITE"), Params());
  connection.Open();
  QString p, d, m, l;
  for (auto _ : state) {
    // A new object for each pass starts with empty caches, so the table reads are timed every
    // time. The connection is opened outside the loop and its cost is left out.
    TDtmGnLibre libre;
    libre.LocalQuerys(connection, 900, 7, 50, 5, p, d, m, l);
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_LocalQuerysFirstCall)->Unit(benchmark::kMillisecond);

void BM_LocalQuerysCached(benchmark::State& state) {
  SDCOMConnection connection;
  connection.SetDatabase(QStringLiteral("SQLITE"), Params());
  connection.Open();
  TDtmGnLibre libre;
  QString p, d, m, l;
  // This untimed call fills the caches of libre, so the loop measures just the searches in them.
  libre.LocalQuerys(connection, 900, 1, 1, 1, p, d, m, l);
  int i = 0;
  for (auto _ : state) {
    ++i;
    // The three remainders move at different rates and stay inside the filled ranges: departments
    // 1 to 32, municipalities 1 to 100, localities 0 to 10. With i = 33 the keys are 2, 34 and 0.
    libre.LocalQuerys(connection, 900, 1 + i % 32, 1 + i % 100, i % 11, p, d, m, l);
    benchmark::DoNotOptimize(l);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalQuerysCached);

void BM_DiasEntreComercial(benchmark::State& state) {
  const rtl::TDateTime ini = rtl::EncodeDate(2020, 1, 31);
  int i = 0;
  for (auto _ : state) {
    // The end date runs from 0 to 2999 days after 31 January 2020, so the spans cross month ends
    // and leap days.
    benchmark::DoNotOptimize(TDtmGnLibre::DiasEntre(ini, ini + (++i % 3000), QStringLiteral("C")));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DiasEntreComercial);

// The longest span a 16-bit amount allows: the walk over its days counting the 31sts.
void BM_SumaAFechaComercLongestSpan(benchmark::State& state) {
  const rtl::TDateTime fecha = rtl::EncodeDate(1950, 1, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TDtmGnLibre::SumaAFechaComerc(32767, u'D', fecha, false, u'C'));
  }
}
BENCHMARK(BM_SumaAFechaComercLongestSpan)->Unit(benchmark::kMicrosecond);

void BM_RedondearVenez(benchmark::State& state) {
  long double v = 12.3446L;
  for (auto _ : state) {
    // The argument changes on each pass, so the rounding meets different digits and cannot be
    // computed once and reused.
    v += 0.0001L;
    benchmark::DoNotOptimize(TDtmGnLibre::RedondearVenez(v));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedondearVenez);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the SQL drivers need one
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
