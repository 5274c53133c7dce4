#include "platform/report/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace report {

QPaintDevice* LayoutDevice() {
  static QImage* device = [] {
    auto* img = new QImage(1, 1, QImage::Format_ARGB32);
    const int dpm = qRound(kLayoutDpi / 0.0254);
    img->setDotsPerMeterX(dpm);
    img->setDotsPerMeterY(dpm);
    return img;
  }();
  return device;
}

QString ResolveFamily(const QString& family) {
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

QFont MakeFont(const FontSpec& spec) {
  QFont f(ResolveFamily(spec.family));
  f.setPointSizeF(spec.sizePt);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

std::vector<TextRun> SplitBoldMarkup(const QString& text) {
  static const QString open = QStringLiteral("<b>");
  static const QString close = QStringLiteral("</b>");
  std::vector<TextRun> runs;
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
  add(text.mid(pos), false);
  return runs;
}

std::unique_ptr<QTextDocument> BuildDocument(const QString& text, const TextObject& object) {
  auto doc = std::make_unique<QTextDocument>();
  doc->documentLayout()->setPaintDevice(LayoutDevice());
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(false);
  doc->setDefaultFont(MakeFont(object.font));
  QTextOption option;
  switch (object.hAlign) {
    case HAlign::Left:
      option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case HAlign::Center:
      option.setAlignment(Qt::AlignHCenter);
      break;
    case HAlign::Right:
      option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
  }
  // Words longer than the memo break anywhere rather than run past its edge.
  option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
  doc->setDefaultTextOption(option);
  doc->setTextWidth(std::max(1.0, MmToLayout(object.width - 2 * object.gapXMm)));

  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QTextCursor cursor(doc.get());
  if (!object.allowHtmlTags) {
    cursor.insertText(plain);
  } else {
    QTextCharFormat normal;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const TextRun& run : SplitBoldMarkup(plain)) {
      cursor.insertText(run.text, run.bold ? bold : normal);
    }
  }
  return doc;
}

std::vector<double> LineBottoms(const QTextDocument& doc) {
  std::vector<double> bottoms;
  const QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const double top = layout->blockBoundingRect(block).top();
    const QTextLayout* tl = block.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      bottoms.push_back(top + line.y() + line.height());
    }
  }
  return bottoms;
}

}  // namespace report
