/*
 * Runs the print preview window on small prepared reports and checks what it shows, prints,
 * exports and remembers. A helper builds a three-page report from an in-memory source, and another
 * counts the pages of a written PDF with an external tool, so the page counts of the output are
 * checked only where that tool is installed. The remaining tests close a modal preview from a
 * timer and reopen previews for two users to see whose zoom comes back.
 */
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/ui/ReportPreview.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Three pages of numbered entries under a header with the page number.
std::shared_ptr<const report::PreparedReport> ThreePages() {
  report::ReportDefinition def;
  def.name = QStringLiteral("Reporte Errores");
  def.AddBand(report::BandKind::PageHeader, 10)
      .AddText(150, 2, 40, 5, QStringLiteral("Página: [PAGE#]"));
  auto& data = def.AddBand(report::BandKind::MasterData, 5, QStringLiteral("Lista"));
  data.AddText(0, 0, 195.9, 5, QStringLiteral("[Lista.\"TXT\"]")).stretch = true;
  // The report is given the address of this source, and being static it stays alive after the
  // function returns. It also keeps its rows between calls, so it is cleared first; otherwise a
  // second call would hold 240 rows.
  static report::MemoryDataSource source(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  source.Clear();
  for (int i = 1; i <= 120; ++i) source.AddRow({QStringLiteral("Entrada %1").arg(i)});
  report::Report r(def);
  r.SetDataSource(&source);
  return r.Prepare();
}

// Returns -1 when pdfinfo is not installed, which callers take as "do not check", and 0 when its
// output has no page line, which makes their comparison fail.
int PdfPageCount(const QString& pdf) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) return -1;
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  p.waitForFinished();
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    // The label "Pages:" is six characters long; the number after it is padded with spaces.
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  }
  return 0;
}

}  // namespace

TEST(ReportPreview, ShowsEveryPageWithZoomNavigationAndPdfExport) {
  const auto prepared = ThreePages();
  // Later checks go to page 3, so a different page count ends the test here.
  ASSERT_EQ(prepared->PageCount(), 3);
  ui::ReportPreview preview(prepared);
  preview.show();
  QPrintPreviewWidget* widget = preview.PreviewWidget();
  ASSERT_NE(widget, nullptr);
  widget->updatePreview();
  // Lets pending layout and paint events run before the widget is questioned.
  QApplication::processEvents();
  EXPECT_EQ(widget->pageCount(), 3);
  widget->setCurrentPage(3);
  EXPECT_EQ(widget->currentPage(), 3);
  widget->setZoomFactor(2.0);
  EXPECT_DOUBLE_EQ(widget->zoomFactor(), 2.0);
  EXPECT_EQ(preview.printer()->pageLayout().pageSize().id(), QPageSize::Letter);

  // The export sits on the preview's tool bar beside print and page setup.
  ASSERT_NE(preview.ExportPdfAction(), nullptr);
  const auto* bar = preview.findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->actions().contains(preview.ExportPdfAction()));
  const QString dir = testsupport::ScratchDir(QStringLiteral("preview"));
  preview.ExportPdf(dir + QStringLiteral("/export.pdf"));
  const int exported = PdfPageCount(dir + QStringLiteral("/export.pdf"));
  if (exported >= 0) {
    EXPECT_EQ(exported, 3);
  }
}

TEST(ReportPreview, PrintsThePrinterRange) {
  const auto prepared = ThreePages();
  ui::ReportPreview preview(prepared);
  const QString dir = testsupport::ScratchDir(QStringLiteral("print"));
  // The first case sets no range and prints all three pages. The range 2 to 9 runs past the end
  // and is cut at page 3, which leaves two pages.
  struct Case {
    int from, to, pages;
  } cases[] = {{0, 0, 3}, {2, 3, 2}, {2, 9, 2}, {1, 1, 1}};
  for (const Case& c : cases) {
    QPrinter printer(QPrinter::HighResolution);
    // Each case writes to its own file, so a count cannot come from an earlier case.
    const QString path = dir + QStringLiteral("/p%1-%2.pdf").arg(c.from).arg(c.to);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setFullPage(true);
    // Without this the printer keeps its default of printing all pages.
    if (c.from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(c.from, c.to);
    }
    preview.PrintTo(&printer);
    const int pages = PdfPageCount(path);
    if (pages >= 0) {
      EXPECT_EQ(pages, c.pages) << c.from << "-" << c.to;
    }
  }
}

TEST(ReportPreview, SinkShowsTheReportModally) {
  ui::ReportPreviewSink sink;
  bool seen = false;
  // The modal window is closed from inside its own event loop.
  QTimer::singleShot(0, [&seen] {
    // The timer is queued before ShowPreview blocks and fires inside the window's own event loop,
    // where the preview is the active modal widget.
    auto* preview = qobject_cast<ui::ReportPreview*>(QApplication::activeModalWidget());
    if (preview != nullptr) {
      seen = preview->Report().PageCount() == 3;
      // Ends the modal loop; ShowPreview would otherwise not return.
      preview->reject();
    }
  });
  sink.ShowPreview(ThreePages());
  EXPECT_TRUE(seen);
}

namespace {

// The window is titled with the document's title, and the zoom a user set comes back in
// that user's next preview, not in another's.
TEST(ReportPreview, TitledByTheDocumentAndRemembersTheZoomPerUser) {
  // The user travels in the report's author field, and that is what tells the two users' previews
  // apart. The definition and the report are local to the lambda, so the prepared result has to be
  // usable without them.
  auto prepared = [](const QString& user) {
    report::ReportDefinition def;
    def.name = QStringLiteral("RptErrores");
    def.info.title = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
    def.info.author = user;
    def.AddBand(report::BandKind::PageHeader, 10).AddText(0, 0, 50, 5, QStringLiteral("x"));
    return report::Report(def).Prepare();
  };
  // Drops any zoom left by an earlier run, which could otherwise decide the result.
  ui::ReportPreview::Ajustes().remove(QStringLiteral("VistaPrevia"));
  {
    ui::ReportPreview p(prepared(QStringLiteral("ana")));
    EXPECT_EQ(p.windowTitle(),
              QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora"));
    p.PreviewWidget()->setZoomMode(QPrintPreviewWidget::CustomZoom);
    p.PreviewWidget()->setZoomFactor(1.75);
    // Finishes the dialog as closing it would; the next block expects the zoom to be stored by
    // then.
    p.done(0);
  }
  {
    ui::ReportPreview p(prepared(QStringLiteral("ana")));
    EXPECT_EQ(p.PreviewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
    EXPECT_NEAR(p.PreviewWidget()->zoomFactor(), 1.75, 1e-6);
  }
  {
    ui::ReportPreview p(prepared(QStringLiteral("luis")));
    // The other user must not inherit the custom zoom. Only the mode is compared, since the factor
    // depends on how the page is fitted.
    EXPECT_NE(p.PreviewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
  }
  // The settings live where the test's environment points, never in a real home.
  EXPECT_TRUE(
      ui::ReportPreview::Ajustes().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")))
      << ui::ReportPreview::Ajustes().fileName().toStdString();
  // Removes the stored zoom again so that it does not reach later tests.
  ui::ReportPreview::Ajustes().remove(QStringLiteral("VistaPrevia"));
}

}  // namespace
