// The two pattern engines in the loops that write the flat files: amounts with "0.00" and
// dates with "yyyy-mm-dd". Target: two million calls a second on one core.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void BM_FormatFloat_0_00(benchmark::State& state) {
  const QString pattern = QStringLiteral("0.00");
  // The settings are built once, before the loop, so that looking up the locale does not count in
  // the time per call.
  const rtl::FormatSettings fs = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  double x = 1234.565;
  for (auto _ : state) {
    QString s = rtl::FormatFloat(pattern, x, fs);
    benchmark::DoNotOptimize(s);
    x += 0.37;  // different digits each call, as amounts are
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat_0_00);

void BM_FormatFloat_Grouped(benchmark::State& state) {
  const QString pattern = QStringLiteral("#,##0.00;(#,##0.00)");
  const rtl::FormatSettings fs = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  // The amount starts negative and climbs by 1.13 a call, crossing zero after about 874,000 calls.
  // A long run therefore formats both signs, and the average mixes the two sections of the
  // pattern.
  double x = -987654.321;
  for (auto _ : state) {
    QString s = rtl::FormatFloat(pattern, x, fs);
    benchmark::DoNotOptimize(s);
    x += 1.13;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat_Grouped);

void BM_FormatDateTime_yyyy_mm_dd(benchmark::State& state) {
  const QString pattern = QStringLiteral("yyyy-mm-dd");
  const rtl::FormatSettings fs = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  // The base is a leap day with a time of day. Adding a whole number of days moves the date and
  // keeps the time, which this pattern does not print.
  const rtl::TDateTime base = rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 45);
  int day = 0;
  for (auto _ : state) {
    QString s = rtl::FormatDateTime(pattern, base + day, fs);
    benchmark::DoNotOptimize(s);
    day = (day + 1) % 3650;  // ten years of processing dates
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime_yyyy_mm_dd);

void BM_FormatDateTime_c(benchmark::State& state) {
  const QString pattern = QStringLiteral("c");
  const rtl::FormatSettings fs = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  const rtl::TDateTime base = rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 45);
  int step = 0;
  for (auto _ : state) {
    // A step of 1.01 days moves the date by one day and the time by 0.01 day, which is 14 minutes
    // 24 seconds, so both parts of the value change between calls.
    QString s = rtl::FormatDateTime(pattern, base + step * 1.01, fs);
    benchmark::DoNotOptimize(s);
    step = (step + 1) % 3650;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime_c);

}  // namespace

BENCHMARK_MAIN();
