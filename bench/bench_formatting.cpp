// Fixed-width fields and amounts are formatted once per record of large flat files.
#include "general_library/UGnLibre.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <array>

namespace {

// The generator's journal-entry number: ten characters, zero-filled, last digits kept.
void BM_CorregirLongitud(benchmark::State& state) {
  const std::array<QString, 4> textos = {QStringLiteral("3"), QStringLiteral("987"),
                                         QStringLiteral("0123456789"),
                                         QStringLiteral("1234567890123")};
  size_t i = 0;
  for (auto _ : state) {
    QString r = TDtmGnLibre::CorregirLongitud(10, textos[i++ & 3], u'I', u'0', u'D');
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

// The number converted to text first, as the generator does for each entry.
void BM_CorregirLongitudDesdeNumero(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    QString r = TDtmGnLibre::CorregirLongitud(10, QString::number(++n), u'I', u'0', u'D');
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatearNumero(benchmark::State& state) {
  const std::array<double, 4> valores = {12345.67, 0.05, 987654321.999, -42.5};
  const QString coma = QStringLiteral(",");
  const auto decimales = static_cast<std::int16_t>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    QString r = TDtmGnLibre::FormatearNumero(valores[i++ & 3], coma, decimales);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CorregirLongitud);
BENCHMARK(BM_CorregirLongitudDesdeNumero);
BENCHMARK(BM_FormatearNumero)->Arg(2)->Arg(0)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
