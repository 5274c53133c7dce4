// Direct queries on SQLite: a prepared three-key point query re-run with new values (the
// look-up the generator makes per movement), against the same look-ups through the
// sqlite3 C API; and fetching 1,000,000 movement rows into an SQuery.
#include "generator/MovementColumns.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kKeys = 10000;         // rows of the look-up table
constexpr int kLookups = 200000;     // re-runs per measurement
constexpr int kMovements = 1000000;  // rows fetched

// Runs one or more statements separated by semicolons. A failure ends the program, so that nothing
// is measured on half-made tables.
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "bench_sql: %s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    std::abort();
  }
}

// The movement rows as the run selects them, with their row number first.
const std::string& MovementsStatement() {
  // Built once and shared by the SQuery and C API fetches, so both sides run the same statement.
  static const std::string text =
      ("SELECT RMT_MOVI, " + generator::ListaColumnasMovimiento() + " FROM NM_NCMOV").toStdString();
  return text;
}
// The extra column is RMT_MOVI, which the statement puts before the listed ones. The fetch loop
// below relies on this count to read every column.
constexpr int kMovementColumns = 1 + static_cast<int>(generator::kCantidadColumnasMovimiento);

// One scratch file with both tables, made once per program run.
struct Fixture {
  // Owns the folder on disk. The fixture is static, so the folder with the database is removed
  // when the program ends.
  QTemporaryDir dir;
  QString path;

  Fixture() {
    path = dir.filePath(QStringLiteral("bench_sql.db"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Journal and disk syncs only protect data against a crash, and this scratch file can simply
    // be made again.
    Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    Exec(db,
         "CREATE TABLE NM_NCRCO (COD_EMPR SMALLINT NOT NULL, COD_CUEN VARCHAR(30) NOT NULL, "
         "COD_CCOS SMALLINT NOT NULL, NOM_RELA VARCHAR(40), VAL_RELA DOUBLE PRECISION, "
         "PRIMARY KEY (COD_EMPR, COD_CUEN, COD_CCOS))");
    Exec(db,
         "CREATE TABLE NM_NCMOV (RMT_MOVI INTEGER PRIMARY KEY, COD_EMPR SMALLINT NOT NULL, "
         "COD_CONT SMALLINT NOT NULL, TIP_CONT VARCHAR(1) NOT NULL, FEC_PROC TIMESTAMP NOT "
         "NULL, COD_CUEN VARCHAR(30) NOT NULL, VAL_TRAN DOUBLE PRECISION NOT NULL, NAT_TRAN "
         "VARCHAR(1) NOT NULL, COD_TERC DOUBLE PRECISION, COD_CCOS SMALLINT)");
    // One transaction holds both fills; otherwise each of the million inserts would commit by
    // itself.
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO NM_NCRCO VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    // i / 10 goes into the account and i % 10 into the cost centre, so the two together give back
    // i and no primary key repeats. Row 27 gets company 2, account 5105100002 and cost centre 7.
    // KeysOf repeats this rule and must change with it.
    for (int i = 0; i < kKeys; ++i) {
      const std::string cuenta = "5105" + std::to_string(100000 + i / 10);
      const std::string nombre = "Relacion " + std::to_string(i);
      sqlite3_bind_int(ins, 1, 1 + i % 2);
      // The string dies at the end of this pass, so SQLite is told to take its own copy.
      sqlite3_bind_text(ins, 2, cuenta.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 3, i % 10);
      sqlite3_bind_text(ins, 4, nombre.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 5, i * 0.5);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_prepare_v2(db, "INSERT INTO NM_NCMOV VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins,
                       nullptr);
    const char* tipos[] = {"N", "P", "S", "A"};
    char fecha[32];
    for (int i = 0; i < kMovements; ++i) {
      const std::string cuenta = "5105" + std::to_string(100000 + i % 997);
      // The month cycles from 01 to 12, and day 28 exists in all of them; row 13 gets 2021-02-28.
      std::snprintf(fecha, sizeof fecha, "2021-%02d-28 00:00:00", 1 + i % 12);
      sqlite3_bind_int(ins, 1, i + 1);
      sqlite3_bind_int(ins, 2, 1 + i % 2);
      sqlite3_bind_int(ins, 3, 1);
      // String literals live as long as the program, so no copy is needed here. The date buffer
      // below is overwritten by the next row and has to be copied.
      sqlite3_bind_text(ins, 4, tipos[i % 4], -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 5, fecha, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 6, cuenta.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 7, 1000.0 + i * 0.25);
      sqlite3_bind_text(ins, 8, (i & 1) ? "D" : "C", -1, SQLITE_STATIC);
      sqlite3_bind_double(ins, 9, 800000000.0 + i % 5000);
      sqlite3_bind_int(ins, 10, i % 10);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    // Statements must be finalized before the close: sqlite3_close refuses while one is still
    // open.
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    sqlite3_close(db);
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

// Opened as the Qt driver opens its own: no mutex, the connection serves one thread.
sqlite3* OpenCApi() {
  // The caller owns the handle and must finalize its statements before closing it.
  sqlite3* db = nullptr;
  sqlite3_open_v2(TheFixture().path.toUtf8().constData(), &db,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  return db;
}

// The caller owns the connection. A query made on it is declared after it, and so is destroyed
// before it.
std::unique_ptr<SDatabase> Connect() {
  auto db = std::make_unique<SDatabase>(QStringLiteral("SQLITE"));
  db->Params().Database = TheFixture().path;
  db->Open();
  return db;
}

// The i-th look-up's keys: every key of the table in turn.
struct Keys {
  int empresa;
  QString cuenta;
  int ccos;
};
// Wraps after kKeys: look-up 10,027 has k = 27 and asks for company 2, account 5105100002 and cost
// centre 7, the row the fixture wrote as number 27.
Keys KeysOf(int i) {
  const int k = i % kKeys;
  return {1 + k % 2, QStringLiteral("5105") + QString::number(100000 + k / 10), k % 10};
}

void BM_SQueryPreparedPointQuery(benchmark::State& state) {
  auto db = Connect();
  SQuery q(db.get());
  q.SetSQL(QStringList{"SELECT NOM_RELA, VAL_RELA", "FROM NM_NCRCO",
                       "WHERE COD_EMPR = :PSM_COD_EMPR", "  AND COD_CUEN = :PST_COD_CUEN",
                       "  AND COD_CCOS = :PSM_COD_CCOS"});
  // The keys are built beforehand, so that both sides measure the look-ups only.
  std::vector<Keys> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(KeysOf(i));
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      // 200,000 look-ups go through the 10,000 keys 20 times, each key matching exactly one row.
      const Keys& k = keys[i % kKeys];
      // The query is closed before the new values are set, and Open then runs the same SQL text
      // with them.
      q.Close();
      q.ParamByName("PSM_COD_EMPR").SetAsSmallInt(static_cast<std::int16_t>(k.empresa));
      q.ParamByName("PST_COD_CUEN").SetAsString(k.cuenta);
      q.ParamByName("PSM_COD_CCOS").SetAsSmallInt(static_cast<std::int16_t>(k.ccos));
      q.Open();
      sum += q.FieldByName("VAL_RELA").AsFloat();
    }
  }
  benchmark::DoNotOptimize(sum);
  // Shows whether the statement was really reused: the figure should stay far below the number of
  // look-ups.
  state.counters["prepares"] = static_cast<double>(db->PrepareCount());
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_SQueryPreparedPointQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sqlite3CApiPointQuery(benchmark::State& state) {
  sqlite3* db = OpenCApi();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT NOM_RELA, VAL_RELA FROM NM_NCRCO WHERE COD_EMPR = ? AND "
                     "COD_CUEN = ? AND COD_CCOS = ?",
                     -1, &st, nullptr);
  // Filled completely before the loop and not changed afterwards, so the text pointers stay valid
  // and can be bound without a copy.
  std::vector<std::string> cuentas;
  for (int i = 0; i < kKeys; ++i) cuentas.push_back(KeysOf(i).cuenta.toStdString());
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      const int k = i % kKeys;
      // SQLite rejects new values on a statement that has been stepped and not reset. On the first
      // pass the reset has nothing to undo.
      sqlite3_reset(st);
      sqlite3_bind_int(st, 1, 1 + k % 2);
      sqlite3_bind_text(st, 2, cuentas[k].c_str(), static_cast<int>(cuentas[k].size()),
                        SQLITE_STATIC);
      sqlite3_bind_int(st, 3, k % 10);
      // The primary key allows one row at most; the second step is the one that reports the end.
      while (sqlite3_step(st) == SQLITE_ROW) {
        // Read the row as a caller would: the text and the number.
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        sum += sqlite3_column_double(st, 1);
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Sqlite3CApiPointQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQueryFetchMovements(benchmark::State& state) {
  auto db = Connect();
  SQuery q(db.get());
  q.SetSQL(QString::fromStdString(MovementsStatement()));
  for (auto _ : state) {
    // Closing first makes each iteration fetch the full million rows again.
    q.Close();
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kMovements);
}
// Wall-clock time: the fetch decodes on a reader thread while the rows are loaded.
BENCHMARK(BM_SQueryFetchMovements)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: the same rows stepped through the C API, every column read once.
void BM_Sqlite3CApiFetchMovements(benchmark::State& state) {
  sqlite3* db = OpenCApi();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, MovementsStatement().c_str(), -1, &st, nullptr);
  std::int64_t sum = 0;
  for (auto _ : state) {
    sqlite3_reset(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < kMovementColumns; ++c) {
        // Texts add their length in bytes and the other columns their number; a NULL reads as 0.0.
        // The total only serves to make every value count as used.
        if (sqlite3_column_type(st, c) == SQLITE_TEXT)
          sum += sqlite3_column_bytes(st, c);
        else
          sum += static_cast<std::int64_t>(sqlite3_column_double(st, c));
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kMovements);
}
BENCHMARK(BM_Sqlite3CApiFetchMovements)->Unit(benchmark::kMillisecond)->Iterations(3);

// Below the floor: the rows stepped and no value read, what SQLite's own decoding costs.
void BM_Sqlite3StepOnlyFetchMovements(benchmark::State& state) {
  sqlite3* db = OpenCApi();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, MovementsStatement().c_str(), -1, &st, nullptr);
  std::int64_t rows = 0;
  for (auto _ : state) {
    // Rewinds the statement, so that each iteration steps through the table from its first row.
    sqlite3_reset(st);
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
  }
  benchmark::DoNotOptimize(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kMovements);
}
BENCHMARK(BM_Sqlite3StepOnlyFetchMovements)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Builds the file before any benchmark starts; otherwise the fill would happen inside the first
  // one that asks for the fixture.
  TheFixture();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
