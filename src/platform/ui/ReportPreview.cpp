/*
 * Shows a prepared report in Qt's print preview, prints it, exports it to PDF and remembers the
 * zoom. The constructor sets up the dialog's printer and wires the signals; after that Qt asks for
 * pages through paintRequested, and PrintTo answers for the preview and the print alike. PDF
 * export does not use that printer: it goes straight to the report. The zoom travels from one
 * window to the next only through the settings.
 */
#include "platform/ui/ReportPreview.h"

#include "platform/rtl/Exception.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QToolBar>

namespace ui {

namespace {

// The preview's own printer starts on the report's paper, the whole sheet addressable:
// the report carries its margins itself.
void SetUpPrinter(QPrinter* printer, const report::PageSetup& page) {
  printer->setFullPage(true);
  // FuzzyMatch lets a size slightly off a standard paper count as that paper, so 210 x 297 mm is
  // taken as A4 and not as a custom size.
  const QPageSize size(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(),
                       QPageSize::FuzzyMatch);
  printer->setPageLayout(
      QPageLayout(size, page.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

}  // namespace

ReportPreview::ReportPreview(std::shared_ptr<const report::PreparedReport> report, QWidget* parent)
    : QPrintPreviewDialog(parent), report_(std::move(report)) {
  SetUpPrinter(printer(), report_->Page());
  const QString title = report_->Title();
  setWindowTitle(title.isEmpty() ? QStringLiteral("Vista previa") : title);
  printer()->setDocName(windowTitle());
  // The dialog has no accessor for its preview widget, so it is looked up among the children. It
  // may be null, and the zoom code tests for that.
  preview_ = findChild<QPrintPreviewWidget*>();
  connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(p); });

  exportPdf_ = new QAction(QStringLiteral("Exportar a PDF"), this);
  exportPdf_->setToolTip(QStringLiteral("Exportar a PDF"));
  exportPdf_->setObjectName(QStringLiteral("exportPdf"));
  connect(exportPdf_, &QAction::triggered, this, &ReportPreview::AskAndExportPdf);
  if (auto* bar = findChild<QToolBar*>()) {
    bar->addSeparator();
    bar->addAction(exportPdf_);
  } else {
    addAction(exportPdf_);
  }
  resize(900, 1000);

  // The zoom each user last chose comes back with the next preview.
  if (preview_) {
    QSettings ajustes = Ajustes();
    const QVariant zoom = ajustes.value(ZoomKey());
    bool ok = false;
    const double factor = zoom.toDouble(&ok);
    // A missing or unreadable value leaves ok false. A factor outside 5% to 2000% is ignored too,
    // and the preview keeps its default zoom.
    if (ok && factor >= 0.05 && factor <= 20) {
      preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
      preview_->setZoomFactor(factor);
    }
  }
  connect(this, &QDialog::finished, this, [this] { SaveZoom(); });
}

ReportPreview::~ReportPreview() = default;

QSettings ReportPreview::Ajustes() {
  return QSettings(QStringLiteral("Zelmar"), QStringLiteral("ZNmDelvo"));
}

QString ReportPreview::ZoomKey() const {
  // The user is the document's author; a name is reduced to a plain key.
  QString user = report_->Definition().info.author.trimmed();
  // A slash would open a new group in the settings, so it is replaced as well: "caja/2 a" gives
  // VistaPrevia/caja_2_a/Zoom. Authors that differ only in replaced characters share one zoom.
  user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
  if (user.isEmpty()) user = QStringLiteral("_");
  return QStringLiteral("VistaPrevia/%1/Zoom").arg(user);
}

void ReportPreview::SaveZoom() const {
  // Only a zoom the user set by hand; the fitted modes follow the window.
  if (!preview_ || preview_->zoomMode() != QPrintPreviewWidget::CustomZoom) return;
  QSettings ajustes = Ajustes();
  ajustes.setValue(ZoomKey(), preview_->zoomFactor());
}

void ReportPreview::PrintTo(QPrinter* printer) const {
  QPainter painter;
  if (!painter.begin(printer)) return;
  const int count = report_->PageCount();
  int from = 1;
  int to = count;
  // Printer pages count from 1 and are cut to the report: of 10 pages, 3 to 20 paints 3 to 10. A
  // range that starts past the last page leaves from above to, and the loop paints nothing.
  if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
    from = std::max(1, printer->fromPage());
    to = std::min(count, printer->toPage() > 0 ? printer->toPage() : count);
  }
  const QRectF target =
      printer->pageLayout().fullRectPixels(printer->resolution()).translated(0, 0);
  bool first = true;
  for (int page = from; page <= to; ++page) {
    // The painter starts on a fresh page, so newPage belongs only between pages; one before the
    // first would print a blank sheet.
    if (!first) printer->newPage();
    first = false;
    report_->PaintPage(painter, page - 1, QRectF(QPointF(0, 0), target.size()));
  }
  painter.end();
}

void ReportPreview::ExportPdf(const QString& path) const { report_->ExportPdf(path); }

void ReportPreview::AskAndExportPdf() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"), QString(),
                                              QStringLiteral("PDF (*.pdf)"));
  // An empty path means the user cancelled the dialog.
  if (path.isEmpty()) return;
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
  try {
    ExportPdf(path);
  } catch (const rtl::Exception& e) {
    QMessageBox::critical(this, windowTitle(), e.Message());
  }
}

void ReportPreviewSink::ShowPreview(std::shared_ptr<const report::PreparedReport> report) {
  // exec returns only when the window closes, so the preview can live on the stack while it shares
  // ownership of the report.
  ReportPreview preview(std::move(report), parent_);
  preview.exec();
}

}  // namespace ui
