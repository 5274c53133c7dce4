// Error-list sized reports to PDF: layout and writing of 10,000 entries.
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

report::ReportDefinition ListDefinition() {
  report::ReportDefinition def;
  auto& header = def.AddBand(report::BandKind::PageHeader, 25);
  header.AddText(40, 3, 120, 5, QStringLiteral("Empresa de prueba")).font.bold = true;
  header.AddText(170, 8, 26, 4, QStringLiteral("Página: [PAGE#]")).font.sizePt = 6;
  auto& data = def.AddBand(report::BandKind::MasterData, 5, QStringLiteral("Lista"));
  data.allowSplit = true;
  auto& memo = data.AddText(0, 0, 195.9, 5, QStringLiteral("[Lista.\"TXT_ERRO\"]"));
  memo.stretch = true;
  memo.allowHtmlTags = true;
  memo.highlight.condition = QStringLiteral("(<LINE> MOD 2)<>0");
  memo.highlight.color = report::ColorFromRgbInt(15329769);
  def.AddBand(report::BandKind::PageFooter, 4).AddText(0, 0, 40, 4, QStringLiteral("Zelmar"));
  return def;
}

report::MemoryDataSource& Entries(int count) {
  static report::MemoryDataSource source(QStringLiteral("Lista"), {QStringLiteral("TXT_ERRO")});
  if (source.RowCount() != count) {
    source.Clear();
    for (int i = 0; i < count; ++i) {
      // Every tenth entry is long enough to wrap onto a second line.
      QString text = QStringLiteral("<b>%1:</b>  No existe la cuenta 51050%2 para el tercero %3")
                         .arg(i + 1)
                         .arg(i % 97)
                         .arg(800000 + i);
      if (i % 10 == 0)
        text += QStringLiteral(" y el centro de costo no tiene relación").repeated(3);
      source.AddRow({text});
    }
  }
  return source;
}

void BM_PrepareEntries(benchmark::State& state) {
  report::Report r(ListDefinition());
  r.SetDataSource(&Entries(static_cast<int>(state.range(0))));
  int pages = 0;
  for (auto _ : state) {
    auto prepared = r.Prepare();
    pages = prepared->PageCount();
    benchmark::DoNotOptimize(prepared);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PrepareEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EntriesToPdf(benchmark::State& state) {
  report::Report r(ListDefinition());
  r.SetDataSource(&Entries(static_cast<int>(state.range(0))));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("errores.pdf"));
  for (auto _ : state) {
    r.Prepare()->ExportPdf(path);
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_EntriesToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed for it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
