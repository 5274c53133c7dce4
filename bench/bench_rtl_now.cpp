// Reading the local clock: rtl::Now and Today against the QDateTime reading they replace.
#include "platform/rtl/DateTime.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>

namespace {

void BM_Now(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rtl::Now());
}

void BM_Today(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rtl::Today());
}

// What Now() did before: QDateTime looks at the time-zone file on every call.
void BM_QDateTimeCurrent(benchmark::State& state) {
  for (auto _ : state) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    benchmark::DoNotOptimize(rtl::EncodeDate(d.year(), d.month(), d.day()) +
                             now.time().msecsSinceStartOfDay() / 86400000.0);
  }
}

BENCHMARK(BM_Now);
BENCHMARK(BM_Today);
BENCHMARK(BM_QDateTimeCurrent);

}  // namespace

BENCHMARK_MAIN();
