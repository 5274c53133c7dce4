#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

namespace report {

// All lengths of a definition are millimetres; font sizes are points.

inline constexpr double kLetterWidthMm = 215.9;
inline constexpr double kLetterHeightMm = 279.4;

// A colour stored as the platform's 24-bit integer: red in the low byte, blue in the high.
inline QColor ColorFromRgbInt(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

struct PageSetup {
  double widthMm = kLetterWidthMm;
  double heightMm = kLetterHeightMm;
  double leftMm = 10;
  double topMm = 10;
  double rightMm = 10;
  double bottomMm = 10;

  double BodyWidthMm() const { return widthMm - leftMm - rightMm; }
  bool Landscape() const { return widthMm > heightMm; }
};

struct FontStyle {
  QString family = QStringLiteral("Arial");  // Arial or its metric twin (ResolveFamily)
  double sizePt = 10;
  bool bold = false;
  bool italic = false;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// A background given to the object when the condition holds for the printed line.
// The condition is an integer expression over <LINE> (the band's line, from 1), for
// example "(<LINE> MOD 2)<>0"; operators MOD, DIV, + - *, = <> < > <= >=, AND, OR, NOT.
struct Highlight {
  QString condition;  // empty: no highlight
  QColor color;
};

// A text memo. The text is a template: literal text with fields in brackets, [PAGE#],
// [TOTALPAGES#] (the number of pages of the prepared report), [DATE], [TIME], [Source."FIELD"] and
// [variable]; values are printed as they come and are not read as templates again.
struct TextObject {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  QString text;
  FontStyle font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool stretch = false;        // grows downwards to hold its text
  bool allowHtmlTags = false;  // render <b>...</b> pairs in bold; nothing else is markup
  bool wordWrap = true;
  QColor background;  // invalid: transparent
  Highlight highlight;
  double gapXMm = 0.5;  // inner padding, left and right
  double gapYMm = 0.25;
};

// A picture from a blob field of a source's current row, scaled into its frame.
struct PictureObject {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  QString dataSource;
  QString field;
  bool center = true;
  bool keepAspect = true;
  // False: never drawn larger than the picture's own size (its resolution, 96 dpi when it
  // has none), so a small logo stays sharp instead of being blown up blurred.
  bool enlarge = true;
};

// PageHeader and PageFooter print on every page; ReportTitle once, below the first page's
// header; MasterData once per row of its source (or once without a source); ReportSummary
// once after the last data band.
enum class BandKind { PageHeader, ReportTitle, MasterData, ReportSummary, PageFooter };

struct Band {
  BandKind kind = BandKind::MasterData;
  double height = 0;
  QString dataSource;       // MasterData: one band per row; empty prints the band once
  bool allowSplit = false;  // a band taller than the rest of the page continues on the next
  std::vector<TextObject> texts;
  std::vector<PictureObject> pictures;  // drawn beneath the texts

  // The returned references are valid until the next Add of the same kind.
  TextObject& AddText(double x, double y, double width, double height, const QString& text) {
    TextObject t;
    t.x = x;
    t.y = y;
    t.width = width;
    t.height = height;
    t.text = text;
    texts.push_back(t);
    return texts.back();
  }
  PictureObject& AddPicture(double x, double y, double width, double height, const QString& source,
                            const QString& field) {
    PictureObject p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.dataSource = source;
    p.field = field;
    pictures.push_back(p);
    return pictures.back();
  }
};

// What a PDF of the report says of itself, and the title of its preview window.
struct DocumentInfo {
  QString title;  // empty: the report's name
  QString author;
  QString subject;
};

struct ReportDefinition {
  QString name;
  DocumentInfo info;
  PageSetup page;
  std::vector<Band> bands;  // data bands print in this order
  // Declared variables with their default text; OnGetValue may supply another.
  QHash<QString, QString> variables;

  // Valid until the next AddBand.
  Band& AddBand(BandKind kind, double height, const QString& dataSource = {}) {
    Band b;
    b.kind = kind;
    b.height = height;
    b.dataSource = dataSource;
    bands.push_back(b);
    return bands.back();
  }
};

}  // namespace report
