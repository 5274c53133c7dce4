// Datasets at the sizes of a large payroll: one million movement rows in memory, the
// generator's filter-and-order per accounting type, and the relation look-up's Locate.
//
// Build with -DCMAKE_BUILD_TYPE=Release for meaningful figures.

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using data::TFieldType;
using rtl::Variant;

// The second number of statm is the resident page count, so 25,600 pages of 4,096 bytes come out
// as 100 MB. If the file can't be opened or read, the result is 0.
double RssMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// A dataset fed in bulk, the way a database driver feeds its query's rows.
class MovementDataSet : public data::TDataSet {
 public:
  // A pool of 0 makes each row afresh; a positive pool is the number of distinct rows made before
  // they are repeated.
  explicit MovementDataSet(int rows, int pool = 0) : rows_(rows), pool_(pool) {}

 protected:
  void DoOpen() override {
    data::TFieldDefs defs;
    defs.Add("COD_EMPR", TFieldType::SmallInt);
    defs.Add("COD_CONT", TFieldType::SmallInt);
    defs.Add("TIP_CONT", TFieldType::String, 1);
    defs.Add("FEC_PROC", TFieldType::DateTime);
    defs.Add("COD_CUEN", TFieldType::String, 20);
    defs.Add("VAL_TRAN", TFieldType::Float);
    defs.Add("NAT_TRAN", TFieldType::String, 1);
    defs.Add("COD_TERC", TFieldType::String, 15);
    defs.Add("COD_CCOS", TFieldType::SmallInt);
    BeginLoad(defs);
    // The fixed seed gives the same rows on every run, so figures can be compared. The draws below
    // share this one sequence: adding, dropping or moving one changes the values of the rows after
    // it too.
    std::mt19937 rng(42);
    const QString tipos[] = {"N", "P", "S", "A"};
    const QString nat[] = {"D", "C"};
    std::vector<QString> cuentas, terceros;
    // The steps of 37 and 13 keep the texts distinct: 2,000 accounts from 110505 to 184468, and
    // 50,000 third parties from 800000000 to 800649987.
    for (int i = 0; i < 2000; ++i) cuentas.push_back(QString::number(110505 + i * 37));
    for (int i = 0; i < 50000; ++i) terceros.push_back(QString::number(800000000 + i * 13));
    const double base = rtl::EncodeDate(2024, 1, 1);
    // Values are matched to fields by position, so these nine slots must follow the order of the
    // definitions above.
    std::vector<Variant> row(9);
    // With a pool, rows are made beforehand and fed over and over: the load alone is timed,
    // as from a driver that has its values ready.
    std::vector<std::vector<Variant>> pool;
    for (int i = 0; i < rows_; ++i) {
      // The pool fills while the first pool_ rows are loaded, and from then on rows are only
      // replayed. With a pool of 65,536, row 65,536 takes pool[0] again and row 999,999 takes
      // pool[16959].
      if (pool_ > 0 && static_cast<int>(pool.size()) == pool_) {
        LoadRow(pool[static_cast<size_t>(i % pool_)]);
        continue;
      }
      row[0] = Variant(static_cast<std::int16_t>(1 + rng() % 3));
      row[1] = Variant(static_cast<std::int16_t>(1 + rng() % 5));
      row[2] = Variant(tipos[rng() % 4]);
      // Whole days are added to the base, 0 to 364, so dates run from 1 January to 30 December
      // 2024 with no time part, and many rows share a date.
      row[3] = Variant::FromDateTime(base + static_cast<double>(rng() % 365));
      row[4] = Variant(cuentas[rng() % cuentas.size()]);
      // Amounts have two decimals, from 0.00 to 99999.99.
      row[5] = Variant(static_cast<double>(rng() % 10000000) / 100.0);
      row[6] = Variant(nat[rng() % 2]);
      // About one row in ten has no third party. The second draw happens only for the others.
      row[7] = (rng() % 10 == 0) ? Variant::Null() : Variant(terceros[rng() % terceros.size()]);
      row[8] = Variant(static_cast<std::int16_t>(rng() % 200));
      LoadRow(row);
      if (pool_ > 0) pool.push_back(row);
    }
    EndLoad();
  }

 private:
  int rows_;
  int pool_;
};

constexpr int kMovements = 1000000;

// Built on the first call and then shared by the benchmarks until the program ends. Filter and
// index stay as the last user left them, so each benchmark that depends on the view must set it up
// itself.
MovementDataSet& Movements() {
  static std::unique_ptr<MovementDataSet> ds;
  if (!ds) {
    ds = std::make_unique<MovementDataSet>(kMovements);
    ds->Open();
  }
  return *ds;
}

// Times Open alone: reading the memory figures, constructing the dataset and freeing it all fall
// in paused stretches. The memory counter reports the difference measured in the last iteration.
void BM_LoadMillionMovements(benchmark::State& state) {
  double before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    before = RssMegabytes();
    auto ds = std::make_unique<MovementDataSet>(kMovements, 65536);
    state.ResumeTiming();
    ds->Open();
    state.PauseTiming();
    after = RssMegabytes();
    benchmark::DoNotOptimize(ds->RecordCount());
    // Freed while the clock is stopped, and before the next iteration takes its own starting
    // figure.
    ds.reset();
    state.ResumeTiming();
  }
  // The rate divides the rows of all iterations by the measured time: two iterations count as
  // 2,000,000 rows.
  state.counters["rows_per_s"] = benchmark::Counter(
      static_cast<double>(kMovements) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["rss_delta_MB"] = after - before;
}
BENCHMARK(BM_LoadMillionMovements)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ResidentMillionMovements(benchmark::State& state) {
  // Must be read before Movements() is called, as that call builds the dataset. The difference
  // holds the dataset's memory only while no benchmark registered earlier has used Movements().
  const double before = RssMegabytes();
  MovementDataSet& ds = Movements();
  const double after = RssMegabytes();
  for (auto _ : state) benchmark::DoNotOptimize(ds.RecordCount());
  state.counters["rss_MB_total"] = after;
  state.counters["rss_MB_dataset"] = after - before;
  state.counters["storage_MB"] = static_cast<double>(ds.StorageBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResidentMillionMovements)->Iterations(1);

// The generator's step per accounting type: filter on TIP_CONT, order by FEC_PROC.
void BM_FilterTipContOrderByFecProc(benchmark::State& state) {
  MovementDataSet& ds = Movements();
  std::int64_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Undoes the view of the previous iteration; otherwise later iterations would start with the
    // order already set and the filter on.
    ds.SetFiltered(false);
    ds.SetIndexFieldNames("");
    state.ResumeTiming();
    ds.SetFilter("TIP_CONT = 'N'");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("FEC_PROC");
    // Counts the rows that pass the filter. With four types drawn evenly, that is about 250,000 of
    // the million.
    shown = ds.RecordCount();
  }
  state.counters["rows_shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_FilterTipContOrderByFecProc)->Unit(benchmark::kMillisecond);

// Every view change of a whole export, in the generator's order: the movements of no type
// of the files, then per type the date index and the type's filter.
void BM_ExportViewSequence(benchmark::State& state) {
  MovementDataSet& ds = Movements();
  const QString tipos[] = {"N", "P", "S", "A"};
  std::int64_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh start, as after the open: no filter, no index, nothing cached for the dates.
    ds.SetFiltered(false);
    ds.SetIndexFieldNames("");
    // An index on another field is set and cleared again, so that the last order built is no
    // longer the FEC_PROC one of the previous iteration.
    ds.SetIndexFieldNames("COD_CUEN");
    ds.SetIndexFieldNames("");
    state.ResumeTiming();
    // The generated rows always carry one of the four types, so this view is empty and its count
    // is 0. The four counts added below then bring rows_shown to 1,000,000, which shows that the
    // views together cover each row once.
    ds.SetFilter(
        "TIP_CONT IS NULL OR NOT (TIP_CONT = 'N' OR TIP_CONT = 'P' OR TIP_CONT = 'S' OR "
        "TIP_CONT = 'A')");
    ds.SetFiltered(true);
    shown = ds.RecordCount();
    ds.SetFiltered(false);
    for (const QString& t : tipos) {
      // From the second type on, the same index names are given again while the previous type's
      // filter is still on; only then does the filter text change.
      ds.SetIndexFieldNames("FEC_PROC");
      ds.SetFilter("TIP_CONT = '" + t + "'");
      ds.SetFiltered(true);
      shown += ds.RecordCount();
    }
  }
  state.counters["rows_shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_ExportViewSequence)->Unit(benchmark::kMillisecond);

// The generator's walk: every movement of the view, its fields read by name.
void BM_WalkMillionByFieldName(benchmark::State& state) {
  MovementDataSet& ds = Movements();
  // Earlier benchmarks leave a filter or an index on the shared dataset; without this reset the
  // walk could cover only part of the rows.
  ds.SetFiltered(false);
  ds.SetIndexFieldNames("");
  const QString names[] = {"COD_EMPR", "COD_CONT", "TIP_CONT", "FEC_PROC", "COD_CUEN",
                           "VAL_TRAN", "NAT_TRAN", "COD_TERC", "COD_CCOS"};
  for (auto _ : state) {
    // The values read are gathered into two totals that are handed to DoNotOptimize, so the
    // compiler can't drop the reads.
    double sum = 0;
    qsizetype chars = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      sum += ds.FieldByName(names[0]).AsInteger() + ds.FieldByName(names[1]).AsInteger();
      chars += ds.FieldByName(names[2]).AsString().size();
      sum += ds.FieldByName(names[3]).AsDateTime();
      chars += ds.FieldByName(names[4]).AsString().size();
      sum += ds.FieldByName(names[5]).AsFloat();
      chars += ds.FieldByName(names[6]).AsString().size();
      chars += ds.FieldByName(names[7]).AsString().size();
      sum += ds.FieldByName(names[8]).AsInteger();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  state.counters["rows_per_s"] = benchmark::Counter(
      static_cast<double>(ds.RecordCount()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkMillionByFieldName)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: std::stable_sort of the same keys, already picked out.
std::vector<std::pair<double, std::uint32_t>> FilteredKeys() {
  MovementDataSet& ds = Movements();
  // With no index set, the keys come out unsorted by date, which is what the sorts below need as
  // their input.
  ds.SetIndexFieldNames("");
  ds.SetFilter("TIP_CONT = 'N'");
  ds.SetFiltered(true);
  std::vector<std::pair<double, std::uint32_t>> keys;
  keys.reserve(static_cast<size_t>(ds.RecordCount()));
  // The field is looked up by name once, so that the loop reads by number.
  const int fec = ds.FieldByName("FEC_PROC").Index();
  // Here r is a position in the filtered view, not in the whole dataset.
  for (int r = 0; r < ds.RecordCount(); ++r)
    keys.emplace_back(ds.ValueAt(r, fec).ToDateTime(), static_cast<std::uint32_t>(r));
  ds.SetFiltered(false);
  return keys;
}

// Sorts bare dates, with no row number to carry along: the least work a sort of these keys can be
// given.
void BM_StableSortKeysBaseline(benchmark::State& state) {
  const auto source = FilteredKeys();
  std::vector<double> keys(source.size());
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the unsorted keys back off the clock; otherwise every iteration after the first would
    // sort sorted data.
    for (size_t i = 0; i < source.size(); ++i) keys[i] = source[i].first;
    state.ResumeTiming();
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_StableSortKeysBaseline)->Unit(benchmark::kMillisecond);

// Sorts the date together with its row number, as an index must in order to find the rows again.
void BM_StableSortKeyRowBaseline(benchmark::State& state) {
  const auto source = FilteredKeys();
  auto keys = source;
  for (auto _ : state) {
    state.PauseTiming();
    keys = source;
    state.ResumeTiming();
    // Only the dates are compared. Some 250,000 rows share 365 dates, near 685 rows each, and the
    // stable sort keeps those in their original row order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_StableSortKeyRowBaseline)->Unit(benchmark::kMillisecond);

// The relation look-up: Locate on COD_EMPR;COD_CONT;COD_CCOS over 100,000 rows.
class RelationDataSet : public data::TDataSet {
 protected:
  void DoOpen() override {
    data::TFieldDefs defs;
    defs.Add("COD_EMPR", TFieldType::SmallInt);
    defs.Add("COD_CONT", TFieldType::SmallInt);
    defs.Add("COD_CCOS", TFieldType::SmallInt);
    defs.Add("COD_CREL", TFieldType::FixedChar, 30);
    BeginLoad(defs);
    // Each triple occurs once, 10 x 10 x 1,000 rows in rising order. Counting from 0, the triple
    // (e, c, s) sits at (e-1)*10000 + (c-1)*1000 + (s-1), so (2, 3, 5) is row 12004.
    for (int e = 1; e <= 10; ++e)
      for (int c = 1; c <= 10; ++c)
        for (int s = 1; s <= 1000; ++s)
          LoadRow({Variant(static_cast<std::int16_t>(e)), Variant(static_cast<std::int16_t>(c)),
                   Variant(static_cast<std::int16_t>(s)), Variant(QStringLiteral("REL%1").arg(s))});
    EndLoad();
  }
};

// The ranges match those loaded by RelationDataSet, so each key has a row to be found. The values
// inside the braces are drawn from left to right, which together with the fixed seed makes the
// list the same on every run.
std::vector<Variant> RandomKeys(int n) {
  std::mt19937 rng(7);
  std::vector<Variant> keys;
  for (int i = 0; i < n; ++i)
    keys.push_back(
        Variant(rtl::VariantArray{Variant(static_cast<std::int16_t>(1 + rng() % 10)),
                                  Variant(static_cast<std::int16_t>(1 + rng() % 10)),
                                  Variant(static_cast<std::int16_t>(1 + rng() % 1000))}));
  return keys;
}

void BM_Locate3KeysRepeated(benchmark::State& state) {
  RelationDataSet ds;
  ds.Open();
  // Keys are made before the loop, so building the variants isn't timed. The loop goes through the
  // 1,024 keys in turn and starts over.
  const auto keys = RandomKeys(1024);
  size_t i = 0;
  for (auto _ : state) {
    const bool found = ds.Locate("COD_EMPR;COD_CONT;COD_CCOS", keys[i++ % keys.size()]);
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = ds.RecordCount();
}
BENCHMARK(BM_Locate3KeysRepeated);

// The same search when the rows changed since the last one: a scan each time.
void BM_Locate3KeysAfterEachChange(benchmark::State& state) {
  RelationDataSet ds;
  ds.Open();
  const auto keys = RandomKeys(1024);
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Edits the row the cursor is on, which after the first iteration is the one the last Locate
    // found. COD_CREL is not among the searched fields, so the change leaves each triple in place.
    ds.Edit();
    ds.FieldByName("COD_CREL").SetAsString(QString::number(i));
    ds.Post();
    state.ResumeTiming();
    const bool found = ds.Locate("COD_EMPR;COD_CONT;COD_CCOS", keys[i++ % keys.size()]);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Locate3KeysAfterEachChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
