#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/PreviewSink.h"

#include <QPrintPreviewDialog>
#include <QSettings>

#include <memory>

class QAction;
class QPrinter;
class QPrintPreviewWidget;

namespace ui {

// The preview window of a prepared report: Qt's print preview (print, page setup, zoom,
// page navigation) with an export to PDF beside them. The report cannot be edited here.
class ReportPreview : public QPrintPreviewDialog {
  Q_OBJECT
 public:
  explicit ReportPreview(std::shared_ptr<const report::PreparedReport> report,
                         QWidget* parent = nullptr);
  ~ReportPreview() override;

  const report::PreparedReport& Report() const { return *report_; }
  QPrintPreviewWidget* PreviewWidget() const { return preview_; }
  QAction* ExportPdfAction() const { return exportPdf_; }

  // Paints the pages the printer's range asks for (all when it asks for none), each fitted
  // to the printer's paper.
  void PrintTo(QPrinter* printer) const;
  // Raises rtl::EInOutError when the file cannot be written.
  void ExportPdf(const QString& path) const;

  // The zoom the user set by hand is kept per user (the report's author) in the suite's
  // settings and given back to the next preview; SaveZoom runs when the window closes.
  QString ZoomKey() const;
  void SaveZoom() const;
  static QSettings Ajustes();

 private:
  void AskAndExportPdf();

  std::shared_ptr<const report::PreparedReport> report_;
  QPrintPreviewWidget* preview_ = nullptr;
  QAction* exportPdf_ = nullptr;
};

// The GUI's preview for the general library: a modal ReportPreview over the given parent.
class ReportPreviewSink : public report::IReportPreview {
 public:
  explicit ReportPreviewSink(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowPreview(std::shared_ptr<const report::PreparedReport> report) override;

 private:
  QWidget* parent_;
};

}  // namespace ui
