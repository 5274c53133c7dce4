// The per-movement cost of the flat file: the detail record with its rules answered from
// memory, the entry header, and collecting the records as the file's bytes.
#include "generator/JournalRecords.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <benchmark/benchmark.h>

namespace {

// Answers from the length of the account code, so no database time enters the figures. "510506"
// has six characters, divisible by 2 and by 3, so both questions are answered yes for it.
class Reglas : public generator::IReglasCuenta {
 public:
  bool ManejaCentroDeCosto(std::int16_t, std::int16_t, const QString& c) override {
    return c.size() % 2 == 0;
  }
  bool ManejaTercero(std::int16_t, std::int16_t, const QString& c) override {
    return c.size() % 3 == 0;
  }
  QString CodigoRelacionCentroCosto(std::int16_t, std::int16_t, std::int16_t) override {
    return QStringLiteral("01.02.003");
  }
};

void BM_ConstruirDetalle(benchmark::State& state) {
  // A named locale, so the result does not depend on the machine's settings; made once, outside
  // the timing.
  const auto fs = rtl::FormatSettings::ForLocale(QStringLiteral("en_US"));
  Reglas reglas;
  generator::TMovimiento m;
  m.COD_EMPR = 1;
  m.COD_CONT = 1;
  m.TIP_CONT = QStringLiteral("N");
  m.FEC_PROC = rtl::EncodeDate(2021, 4, 30);
  m.COD_CUEN = QStringLiteral("510506");
  m.VAL_TRAN = 4450495.25;
  m.NAT_TRAN = QStringLiteral("D");
  m.COD_TERC = 800100020;
  m.COD_CCOS = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator::ConstruirDetalle(m, reglas, 3950.25, fs));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstruirDetalle);

void BM_EncabezadoAsiento(benchmark::State& state) {
  const auto fs = rtl::FormatSettings::ForLocale(QStringLiteral("en_US"));
  int n = 0;
  for (auto _ : state) {
    // The number rises each round, so no two calls get the same arguments.
    benchmark::DoNotOptimize(
        generator::EncabezadoAsiento(++n, QStringLiteral("N"), rtl::EncodeDate(2021, 4, 30), fs));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncabezadoAsiento);

void BM_ListaRegistros(benchmark::State& state) {
  // Uses the values of the movement above; 1126.64 is 4450495.25 / 3950.25 rounded to two
  // decimals.
  const QString registro =
      QStringLiteral("01.02.003,510506,04/2021,NOMINA,4450495.25,1126.64,0,D,,800100020");
  for (auto _ : state) {
    // A new list each round, so growing from empty is part of the cost.
    generator::TListaRegistros lista(QStringLiteral("windows-1252"));
    for (int i = 0; i < 100000; ++i) lista.Add(registro);
    benchmark::DoNotOptimize(lista.Bytes().size());
  }
  // Counts records, not rounds: each iteration adds 100,000.
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ListaRegistros);

}  // namespace

BENCHMARK_MAIN();
