/*
 * Turns the text of a memo into laid-out lines that can be measured and painted. The TextBlock
 * constructor does the work: it normalises line breaks, cuts out the bold markup, builds the font
 * through MakeFont and ResolveFamily, and lays out one QTextLayout per paragraph against the
 * shared LayoutDevice. Lines of all paragraphs go into one flat list with tops and bottoms counted
 * from the text's top, and the measuring methods and Draw work from that finished layout without
 * breaking lines again.
 */
#include "platform/report/RichText.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>

namespace report {

QPaintDevice* LayoutDevice() {
  static QImage* device = [] {
    auto* img = new QImage(1, 1, QImage::Format_ARGB32);
    // QImage keeps its resolution as whole dots per metre, hence the rounding: 300 / 0.0254 =
    // 11811.02 becomes 11811.
    const int dpm = qRound(kLayoutDpi / 0.0254);
    img->setDotsPerMeterX(dpm);
    img->setDotsPerMeterY(dpm);
    return img;
  }();
  return device;
}

QString ResolveFamily(const QString& family) {
  // Keyed by the name as spelled, so "Arial" and "arial" get separate entries. An answer is kept
  // until the process ends, so a font installed later is not noticed for a name already looked up.
  static QHash<QString, QString> cache;
  const auto it = cache.constFind(family);
  if (it != cache.constEnd()) return *it;
  static const QHash<QString, QStringList> twins = {
      {QStringLiteral("arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
      {QStringLiteral("times new roman"),
       {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos")}},
      {QStringLiteral("courier new"),
       {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")}}};
  const QStringList installed = QFontDatabase::families();
  QString resolved = family;
  if (!installed.contains(family, Qt::CaseInsensitive)) {
    // The order of the list is the order of preference. A family without an entry gives an empty
    // list, so the loop does not run and the name stays as it was.
    for (const QString& twin : twins.value(family.toLower())) {
      if (installed.contains(twin, Qt::CaseInsensitive)) {
        resolved = twin;
        break;
      }
    }
  }
  cache.insert(family, resolved);
  return resolved;
}

QFont MakeFont(const FontStyle& font) {
  QFont f(ResolveFamily(font.family));
  f.setPointSizeF(font.sizePt);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

std::vector<TextRun> SplitBoldMarkup(const QString& text) {
  static const QString open = QStringLiteral("<b>");
  static const QString close = QStringLiteral("</b>");
  std::vector<TextRun> runs;
  // Drops empty pieces and joins neighbours of the same weight, so runs alternate between plain
  // and bold: "a<b></b>b" gives the single plain run "ab".
  auto add = [&runs](const QString& s, bool bold) {
    if (s.isEmpty()) return;
    if (!runs.empty() && runs.back().bold == bold) {
      runs.back().text += s;
    } else {
      runs.push_back(TextRun{s, bold});
    }
  };
  qsizetype pos = 0;
  while (pos < text.size()) {
    const qsizetype o = text.indexOf(open, pos);
    if (o < 0) break;
    const qsizetype c = text.indexOf(close, o + open.size());
    if (c < 0) break;  // an unclosed "<b>" is text
    // In "<b>x<b>y</b>" the tag at 0 finds its close at 8 but another open at 4, so "<b>x" is
    // added as plain text and the scan resumes at 4, where "y" becomes bold.
    const qsizetype again = text.indexOf(open, o + open.size());
    if (again >= 0 && again < c) {
      // This "<b>" is not closed before the next one opens: it is text.
      add(text.mid(pos, again - pos), false);
      pos = again;
      continue;
    }
    add(text.mid(pos, o - pos), false);
    add(text.mid(o + open.size(), c - o - open.size()), true);
    pos = c + close.size();
  }
  // Takes whatever follows the last complete pair, including a "<b>" that was never closed.
  add(text.mid(pos), false);
  return runs;
}

TextBlock::TextBlock(const QString& text, const TextObject& object) {
  QString source = text;
  // The pairs must go first: replacing single carriage returns before them would turn each pair
  // into two line feeds and add a blank paragraph.
  source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  source.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  // The shown text and where its bold runs lie in it.
  QString shown;
  std::vector<std::pair<qsizetype, qsizetype>> bold;  // start, length
  if (object.allowHtmlTags) {
    for (const TextRun& run : SplitBoldMarkup(source)) {
      // The start is taken before the run is appended, so it is an offset into the text without
      // tags: "ab<b>cd</b>" gives start 2, length 2.
      if (run.bold) bold.emplace_back(shown.size(), run.text.size());
      shown += run.text;
    }
  } else {
    shown = source;
  }

  const QFont font = MakeFont(object.font);
  // The lower bound keeps the line width positive when the side gaps use up the whole memo.
  const double width = std::max(1.0, MmToLayout(object.width - 2 * object.gapXMm));
  QTextOption option;
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);  // alignment is placed by hand
  // Words longer than the memo break anywhere rather than run past its edge.
  option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
  QTextCharFormat boldFormat;
  boldFormat.setFontWeight(QFont::Bold);

  double y = 0;
  qsizetype start = 0;
  const QStringList paragraphs = shown.split(QLatin1Char('\n'));
  for (int p = 0; p < paragraphs.size(); ++p) {
    const QString& paragraph = paragraphs[p];
    auto layout = std::make_unique<QTextLayout>(paragraph, font, LayoutDevice());
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    const qsizetype end = start + paragraph.size();
    // A bold run may cross line feeds, while a layout wants ranges relative to its own paragraph,
    // so each run is clipped to this one. With "ab\ncd" and a run at 1 of length 3, the first
    // paragraph gets start 1, length 1 and the second, which begins at 3, gets start 0, length 1.
    for (const auto& [from, length] : bold) {
      const qsizetype a = std::max(from, start);
      const qsizetype b = std::min(from + length, end);
      if (a >= b) continue;
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(a - start);
      range.length = static_cast<int>(b - a);
      range.format = boldFormat;
      formats.append(range);
    }
    layout->setFormats(formats);
    layout->beginLayout();
    for (int index = 0;; ++index) {
      // Lines can be created only between beginLayout and endLayout. An empty paragraph still
      // yields one line, so blank lines keep their height.
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      // Setting the width is what breaks the line; its natural width and height can be read only
      // afterwards.
      line.setLineWidth(width);
      // With wrapping off a line can be wider than the memo. The room is then 0 and the line
      // starts at the left edge whatever the alignment.
      const double room = std::max(0.0, width - line.naturalTextWidth());
      double x = 0;
      if (object.hAlign == HAlign::Center) x = room / 2;
      if (object.hAlign == HAlign::Right) x = room;
      line.setPosition(QPointF(x, y));
      // y runs on across paragraphs, so each line's top is the bottom of the one before it, and p
      // and index lead back to the layout that owns the line.
      lines_.push_back(Line{p, index, y, y + line.height()});
      y += line.height();
    }
    layout->endLayout();
    paragraphs_.push_back(std::move(layout));
    // The extra 1 steps over the line feed that split removed; without it the bold ranges of later
    // paragraphs would drift.
    start = end + 1;
  }
}

TextBlock::~TextBlock() = default;

std::vector<double> TextBlock::LineBottoms() const {
  std::vector<double> bottoms;
  bottoms.reserve(lines_.size());
  for (const Line& l : lines_) bottoms.push_back(l.bottom);
  return bottoms;
}

QString TextBlock::PlainText() const {
  QStringList parts;
  for (const auto& layout : paragraphs_) parts << layout->text();
  return parts.join(QLatin1Char('\n'));
}

// A range that is empty or outside the text draws nothing, which also protects the lookup of the
// first line.
void TextBlock::Draw(QPainter& painter, const QPointF& origin, int first, int last) const {
  if (first < 0 || last >= LineCount() || first > last) return;
  // Lines hold positions within the whole text, so the first line's top is taken off again. If it
  // lies at 100 and the origin at 20, the shift is -80 and the line lands at 20.
  const QPointF shift = origin - QPointF(0, lines_[first].top);
  for (int i = first; i <= last; ++i) {
    const Line& l = lines_[i];
    paragraphs_[l.paragraph]->lineAt(l.index).draw(&painter, shift);
  }
}

}  // namespace report
