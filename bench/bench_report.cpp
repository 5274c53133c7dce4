// Error-list sized reports to PDF: layout and writing of 10,000 entries.
#include "general_library/UGnLibre.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/DataSource.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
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
  // The expression names the source "Lista" and its column TXT_ERRO, the same names Entries gives
  // to its data source. Renaming either means changing both places.
  auto& memo = data.AddText(0, 0, 195.9, 5, QStringLiteral("[Lista.\"TXT_ERRO\"]"));
  memo.stretch = true;
  memo.allowHtmlTags = true;
  memo.highlight.condition = QStringLiteral("(<LINE> MOD 2)<>0");
  memo.highlight.color = report::ColorFromRgbInt(15329769);
  def.AddBand(report::BandKind::PageFooter, 4).AddText(0, 0, 40, 4, QStringLiteral("Zelmar"));
  return def;
}

// The source is static because the reports are given a pointer to it. Rows are rebuilt only when
// the count differs from the last request, so two benchmarks with the same count share one
// filling. Asking for another count changes the rows for whoever already holds the source.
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
      // With 10,000 entries, 1000 of them (i = 0, 10, 20 and so on) carry the phrase three times
      // over.
      if (i % 10 == 0)
        text += QStringLiteral(" y el centro de costo no tiene relación").repeated(3);
      source.AddRow({text});
    }
  }
  return source;
}

void BM_PrepareEntries(benchmark::State& state) {
  // The definition and the rows are set up once, outside the loop, so the layout done by Prepare
  // is what gets timed.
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
    // Layout and writing are timed together here; subtracting the result of BM_PrepareEntries
    // gives a rough cost for the PDF writing alone. The path is the same on each pass.
    r.Prepare()->ExportPdf(path);
  }
  // The size must be read before the function returns, since the temporary directory removes the
  // file when it goes out of scope.
  state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_EntriesToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The error report itself: entries recorded as the generator records them, under a company
// header with its picture, laid out and written to PDF.
void BM_RptErroresToPdf(benchmark::State& state) {
  TDtmGnLibre lib;
  lib.gStCodUsua = QStringLiteral("ADMIN");
  lib.gStCodProg = QStringLiteral("ZNMDELVO");
  lib.gStTituloRpt = QStringLiteral(" ");
  lib.InicLog();
  // The log is filled before the timed loop, so recording the entries is not part of the result.
  // The texts follow the pattern of Entries: accounts repeat every 97 entries, third parties do
  // not repeat, and one entry in ten is long.
  for (int i = 0; i < state.range(0); ++i) {
    QString message = QStringLiteral("[ODBC]No existe la cuenta 51050%1 para el tercero %2")
                          .arg(i % 97)
                          .arg(800000 + i);
    if (i % 10 == 0)
      message += QStringLiteral(" y el centro de costo no tiene relación").repeated(3);
    lib.GrabarLogCli(rtl::Variant(QStringLiteral("Tipo: N")), message);
  }
  QImage logo(160, 100, QImage::Format_RGB32);
  logo.fill(QColor(0, 90, 160));
  QByteArray png;
  // The picture is encoded to PNG in memory: QBuffer writes into png and must be open for writing
  // before save is called.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  data::TClientDataSet empresa;
  empresa.SetName(QStringLiteral("QryGnEmpre"));
  empresa.FieldDefs().Add(QStringLiteral("NOM_EMPR"), data::TFieldType::String, 60);
  empresa.FieldDefs().Add(QStringLiteral("NIT_EMPR"), data::TFieldType::String, 20);
  empresa.FieldDefs().Add(QStringLiteral("PAI_EMPR"), data::TFieldType::String, 3);
  empresa.FieldDefs().Add(QStringLiteral("BMP_REPO"), data::TFieldType::Blob);
  empresa.CreateDataSet();
  // The values follow the order of the field definitions above. Latin-1 turns a byte into the
  // character with the same code, so picture bytes of 128 and over keep their values; decoding
  // them as UTF-8 would alter them.
  empresa.AppendRecord({QStringLiteral("Industrias Andinas S.A."), QStringLiteral("890.900.123-4"),
                        QStringLiteral("169"), QString::fromLatin1(png)});
  empresa.First();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("RptErrores.pdf"));
  int pages = 0;
  for (auto _ : state) {
    // The company data set and the log are reused, while the report is prepared again on each
    // pass, so both layout and export are timed.
    const auto prepared = lib.PrepararRptErrores(&empresa, nullptr);
    pages = prepared->PageCount();
    prepared->ExportPdf(path);
  }
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_RptErroresToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed for it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen in this constructor, so QT_QPA_PLATFORM has to be settled by
  // now.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
