#pragma once

#include "platform/report/ReportDefinition.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace report {

// One memo as placed on a page. Coordinates are layout units (kLayoutDpi) from the paper's
// top-left corner. A memo split across pages shows a run of its lines on each page; the
// text is laid out again when painted, so that a prepared report of many pages holds only
// texts and rectangles, not documents.
struct PlacedText {
  const TextObject* object = nullptr;  // points into PreparedReport::Definition()
  QString text;                        // evaluated
  QRectF frame;
  int firstLine = 0;
  int lineCount = -1;  // -1: every line from firstLine on
  double offsetY = 0;  // vertical alignment inside the frame, layout units
  QColor background;   // invalid: none
};

struct PlacedPicture {
  QRectF frame;
  QImage image;
  bool center = true;
  bool keepAspect = true;
  bool enlarge = true;
};

struct PreparedPage {
  std::vector<PlacedPicture> pictures;
  std::vector<PlacedText> texts;
};

// The pages of a prepared report: what the preview shows, the printer prints and the PDF
// holds. Shared read-only once prepared.
class PreparedReport {
 public:
  explicit PreparedReport(std::shared_ptr<const ReportDefinition> definition);

  const ReportDefinition& Definition() const { return *definition_; }
  const PageSetup& Page() const { return definition_->page; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const PreparedPage& PageAt(int index) const;
  PreparedPage& AddPage();
  // Replaces a text in every memo of every page (the page count, known only at the end).
  void ReplaceInTexts(const QString& from, const QString& to);
  // The document's title: the definition's info title, else its name.
  QString Title() const;

  // Paints one page with the painter's coordinates in layout units from the paper corner;
  // the caller scales for its device.
  void PaintPage(QPainter& painter, int index) const;
  // Paints one page fitted into the target rectangle of the painter's device (its
  // coordinates), keeping the paper's proportions.
  void PaintPage(QPainter& painter, int index, const QRectF& target) const;

  // The page as an image at the given resolution, on white.
  QImage RenderPage(int index, double dpi = 96) const;

  // Writes every page to a PDF file; raises rtl::EInOutError when the file cannot be
  // written.
  void ExportPdf(const QString& path) const;

 private:
  std::shared_ptr<const ReportDefinition> definition_;
  std::vector<PreparedPage> pages_;
};

}  // namespace report
