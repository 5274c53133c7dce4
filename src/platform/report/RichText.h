#pragma once

#include "platform/report/ReportDefinition.h"

#include <QFont>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <vector>

class QPaintDevice;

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
QFont MakeFont(const FontSpec& spec);

// The runs of a text under the system's own bold markup: only a "<b>" closed by a later
// "</b>" (with no other "<b>" between) is markup; everything else is text as typed.
struct TextRun {
  QString text;
  bool bold = false;
};
std::vector<TextRun> SplitBoldMarkup(const QString& text);

// A laid-out document for a memo's evaluated text, its width the memo's inner width.
// The text goes in through a cursor, never through an HTML parser, so that no typed
// character can become markup.
std::unique_ptr<QTextDocument> BuildDocument(const QString& text, const TextObject& object);

// Bottoms of the document's lines, in layout units from its top, in order.
std::vector<double> LineBottoms(const QTextDocument& doc);

}  // namespace report
