// The export's fixed patterns per movement: the general pattern engines (a QString per
// value, the rounding read back from text) against the byte writers that append to the
// record and round from the same digits.
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FastFormat.h"
#include "platform/rtl/Patterns.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <array>

namespace {

const std::array<double, 8> kAmounts = {12345.675, 0.005,   987654321.995, -42.5,
                                        1234567.0, 3.14159, -0.125,        250000.0};
const rtl::FormatSettings kSettings;

void BM_FormatFloat2General(benchmark::State& state) {
  const QString pattern = QStringLiteral("0.00");
  size_t i = 0;
  for (auto _ : state) {
    QString r = rtl::FormatFloat(pattern, kAmounts[i++ & 7], kSettings);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatFloat2Fast(benchmark::State& state) {
  QByteArray record;
  record.reserve(4096);
  size_t i = 0;
  for (auto _ : state) {
    if (record.size() > 4000) record.resize(0);  // keeps the capacity, as a record buffer does
    rtl::AppendFloat2(record, kAmounts[i++ & 7], '.');
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The rounding to hundredths: the text read back against the digits reused.
void BM_RoundHundredthsGeneral(benchmark::State& state) {
  const QString pattern = QStringLiteral("0.00");
  size_t i = 0;
  for (auto _ : state) {
    double r = rtl::StrToFloat(rtl::FormatFloat(pattern, kAmounts[i++ & 7] / 3950.25, kSettings),
                               kSettings);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RoundHundredthsFast(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    double r = rtl::RoundHundredths(kAmounts[i++ & 7] / 3950.25);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MonthYearGeneral(benchmark::State& state) {
  const QString pattern = QStringLiteral("mm/yyyy");
  double day = 44000;
  for (auto _ : state) {
    QString r = rtl::FormatDateTime(pattern, day, kSettings);
    benchmark::DoNotOptimize(r);
    day = day > 50000 ? 44000 : day + 0.37;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MonthYearFast(benchmark::State& state) {
  char buf[rtl::kFastDateMax];
  double day = 44000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rtl::WriteMonthYear(buf, day, '/'));
    day = day > 50000 ? 44000 : day + 0.37;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FormatFloat2General);
BENCHMARK(BM_FormatFloat2Fast);
BENCHMARK(BM_RoundHundredthsGeneral);
BENCHMARK(BM_RoundHundredthsFast);
BENCHMARK(BM_MonthYearGeneral);
BENCHMARK(BM_MonthYearFast);

}  // namespace

BENCHMARK_MAIN();
