// The cost of the progress window on a long run: a million item starts and ends with the
// window shown (offscreen), with the terminal bar, and with no view at all.
#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"
#include "progress/window/UINFOP50.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int kItems = 1000000;

// One complete run, shared by the three benchmarks so that they differ just in the view. A view
// has to be set on the model before this is called, because the run both starts and finishes here.
void Corrida(progress::TInfoP50Logic& m) {
  const QString nombre = QStringLiteral("PEREZ GOMEZ JUAN CARLOS");
  m.Inicializar(kItems, true);
  m.MensajeDelProceso(QStringLiteral("Generando Nomina"));
  for (int i = 0; i < kItems; ++i) {
    m.EmpleadoActual(1000000 + i, nombre);
    m.EmpleadoActualTerminado();
  }
  m.Finalizar();
  benchmark::DoNotOptimize(m.BarColor());
}

void BM_SinVista(benchmark::State& state) {
  for (auto _ : state) {
    progress::TInfoP50Logic m;
    Corrida(m);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Ventana(benchmark::State& state) {
  for (auto _ : state) {
    // The model and its window are made inside the timed loop, so their creation and destruction
    // count too, spread over a million items.
    progress::TInfoP50Logic m;
    m.AttachView(progress::InfoP50WindowFactory());
    Corrida(m);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Terminal(benchmark::State& state) {
  for (auto _ : state) {
    progress::TInfoP50Logic m;
    qint64 bytes = 0;
    progress::TInfoP50TerminalOptions o;
    o.trueColor = true;
    // The terminal view hands its output to this callback, which adds up the sizes and prints
    // nothing. The figure therefore leaves out the speed of a real terminal.
    m.SetView(std::make_unique<progress::TInfoP50Terminal>(
        m, [&](const QByteArray& b) { bytes += b.size(); }, o));
    Corrida(m);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_SinVista)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ventana)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Terminal)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // QApplication picks its platform plugin when constructed, so the variable must be set before
  // it. A value already given by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
