#pragma once

#include "platform/report/ReportDefinition.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;

namespace report {

// Layout happens once, at a fixed resolution, so that every output (PDF, printer,
// preview image) breaks lines at the same places; outputs scale from it.
inline constexpr double kLayoutDpi = 300.0;
inline double MmToLayout(double mm) { return mm * kLayoutDpi / 25.4; }
inline double LayoutToMm(double px) { return px * 25.4 / kLayoutDpi; }

// The paint device all measuring is done against (kLayoutDpi, no screen needed).
QPaintDevice* LayoutDevice();

// Arial when it is installed, else a family with the same metrics (Liberation Sans,
// Arimo); the same for Times New Roman and Courier New. Other families pass unchanged.
QString ResolveFamily(const QString& family);
QFont MakeFont(const FontStyle& font);

// The runs of a text under the system's own bold markup: only a "<b>" closed by a later
// "</b>" (with no other "<b>" between) is markup; everything else is text as typed.
struct TextRun {
  QString text;
  bool bold = false;
};
std::vector<TextRun> SplitBoldMarkup(const QString& text);

// The laid-out text of a memo: one text layout per paragraph, lines as wide as the memo's
// inner width, the bold runs of the system's markup (allowHtmlTags) in a bold face. The
// text is never read as markup beyond that, so no typed character can become a tag or an
// entity. Laid out against LayoutDevice(), so measuring and painting break alike.
class TextBlock {
 public:
  TextBlock(const QString& text, const TextObject& object);
  ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Top and bottom of a line, layout units from the text's top.
  double LineTop(int line) const { return lines_[line].top; }
  double LineBottom(int line) const { return lines_[line].bottom; }
  double Height() const { return lines_.empty() ? 0.0 : lines_.back().bottom; }
  // Bottoms of every line, in order.
  std::vector<double> LineBottoms() const;
  // The text as shown, paragraphs joined by line feeds.
  QString PlainText() const;

  // Draws lines first..last (inclusive) so that line first's top is at origin.y().
  void Draw(QPainter& painter, const QPointF& origin, int first, int last) const;

 private:
  struct Line {
    int paragraph = 0;
    int index = 0;  // in its paragraph
    double top = 0;
    double bottom = 0;
  };
  std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
  std::vector<Line> lines_;
};

}  // namespace report
