#pragma once

#include "platform/report/PreparedReport.h"

#include <QString>

#include <memory>

namespace report {

// Where a prepared report is shown. The general library asks for a preview through this
// and never sees a window: the GUI gives it the print preview (ui::ReportPreview), the
// command line a PDF file.
class IReportPreview {
 public:
  virtual ~IReportPreview() = default;
  // Shows the pages and returns when the viewer is closed (modal).
  virtual void ShowPreview(std::shared_ptr<const PreparedReport> report) = 0;
};

// The preview of a run without a display: the pages go to a PDF file.
class PdfFilePreview : public IReportPreview {
 public:
  explicit PdfFilePreview(QString path) : path_(std::move(path)) {}
  void ShowPreview(std::shared_ptr<const PreparedReport> report) override {
    report->ExportPdf(path_);
  }
  const QString& Path() const { return path_; }

 private:
  QString path_;
};

}  // namespace report
