/*
 * Holds the laid-out pages of a report and paints them on a painter, an image or a PDF. Drawing
 * goes through the PaintPage that works in layout units; the one with a target rectangle scales
 * the painter first, and RenderPage and ExportPdf both call that one. Texts are broken into lines
 * again at painting time from the stored text and its TextObject, so the definition must live as
 * long as the pages. ExportPdf finishes the file before AppendPdfInfo adds to it.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/PdfInfo.h"
#include "platform/report/RichText.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

// Draws one piece of a memo. The background fills the frame even when there is no text to draw.
void PaintText(QPainter& painter, const PlacedText& placed) {
  const TextObject& object = *placed.object;
  if (placed.background.isValid()) painter.fillRect(placed.frame, placed.background);
  if (placed.text.isEmpty()) return;

  const TextBlock block(placed.text, object);
  // The lines are counted afresh here, and ReplaceInTexts may have shortened the text since
  // layout, so this piece's first line may no longer exist.
  if (placed.firstLine >= block.LineCount()) return;
  const int first = placed.firstLine;
  // Index of the last line drawn, inclusive: with 6 lines, firstLine 4 and lineCount 3 it is
  // min(7, 6) - 1 = 5.
  const int last = placed.lineCount < 0 ? block.LineCount() - 1
                                        : std::min(first + placed.lineCount, block.LineCount()) - 1;
  if (last < first) return;

  const double gapX = MmToLayout(object.gapXMm);
  const double gapY = MmToLayout(object.gapYMm);
  painter.save();
  painter.setClipRect(placed.frame, Qt::IntersectClip);
  painter.setPen(Qt::black);
  // Only the lines of this piece: the others belong to the pages before and after.
  block.Draw(painter,
             QPointF(placed.frame.left() + gapX, placed.frame.top() + gapY + placed.offsetY), first,
             last);
  painter.restore();
}

// Works out the drawn size first, then its position; the clip keeps the drawing inside the frame.
void PaintPicture(QPainter& painter, const PlacedPicture& picture) {
  if (picture.image.isNull()) return;
  QSizeF size = picture.image.size();
  if (picture.keepAspect) {
    size.scale(picture.frame.size(), Qt::KeepAspectRatio);
  } else {
    size = picture.frame.size();
  }
  if (!picture.enlarge) {
    // The picture's own size on paper, from its resolution.
    const double dpmX = picture.image.dotsPerMeterX() > 0 ? picture.image.dotsPerMeterX() : 3780;
    const double dpmY = picture.image.dotsPerMeterY() > 0 ? picture.image.dotsPerMeterY() : 3780;
    // Pixels over dots per metre give the paper size: 96 pixels at 3780 come to about 25.4 mm, so
    // in a 50 mm square frame a 96 by 96 picture is drawn at 25.4 mm.
    const QSizeF own(MmToLayout(picture.image.width() / dpmX * 1000.0),
                     MmToLayout(picture.image.height() / dpmY * 1000.0));
    if (own.width() < size.width() && own.height() < size.height()) size = own;
  }
  QRectF target(picture.frame.topLeft(), size);
  if (picture.center) target.moveCenter(picture.frame.center());
  painter.save();
  painter.setClipRect(picture.frame, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture.image);
  painter.restore();
}

}  // namespace

// Sharing the definition keeps alive the TextObjects that the placed texts point to.
PreparedReport::PreparedReport(std::shared_ptr<const ReportDefinition> definition)
    : definition_(std::move(definition)) {}

const PreparedPage& PreparedReport::PageAt(int index) const {
  if (index < 0 || index >= PageCount()) {
    throw rtl::EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
  }
  return pages_[index];
}

// The reference is valid until the next AddPage, which may move the pages in memory.
PreparedPage& PreparedReport::AddPage() {
  pages_.emplace_back();
  return pages_.back();
}

void PreparedReport::ReplaceInTexts(const QString& from, const QString& to) {
  for (PreparedPage& page : pages_)
    for (PlacedText& t : page.texts)
      if (t.text.contains(from)) t.text.replace(from, to);
}

QString PreparedReport::Title() const {
  return Definition().info.title.isEmpty() ? Definition().name : Definition().info.title;
}

// Pictures go first so that the texts lie on top of them.
void PreparedReport::PaintPage(QPainter& painter, int index) const {
  const PreparedPage& page = PageAt(index);
  for (const PlacedPicture& p : page.pictures) PaintPicture(painter, p);
  for (const PlacedText& t : page.texts) PaintText(painter, t);
}

void PreparedReport::PaintPage(QPainter& painter, int index, const QRectF& target) const {
  const double w = MmToLayout(Page().widthMm);
  const double h = MmToLayout(Page().heightMm);
  // The smaller ratio lets the whole page fit; the translation below splits the room left over
  // evenly between the two sides.
  const double scale = std::min(target.width() / w, target.height() / h);
  painter.save();
  painter.translate(target.left() + (target.width() - w * scale) / 2,
                    target.top() + (target.height() - h * scale) / 2);
  painter.scale(scale, scale);
  PaintPage(painter, index);
  painter.restore();
}

QImage PreparedReport::RenderPage(int index, double dpi) const {
  PageAt(index);  // validates before allocating
  // A Letter page at 96 dpi gives 816 by 1056 pixels.
  const QSize size(qRound(Page().widthMm / 25.4 * dpi), qRound(Page().heightMm / 25.4 * dpi));
  QImage image(size, QImage::Format_RGB32);
  // An inch is 0.0254 m, so 96 dpi is stored as 3780 dots per metre.
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  PaintPage(painter, index, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

void PreparedReport::ExportPdf(const QString& path) const {
  {
    // QPdfWriter says nothing when it cannot open its file; find out first.
    QFile probe(path);
    // Opening empties a file that already exists. The probe closes at the end of this block,
    // before the writer opens the same path.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw rtl::EInOutError(
          QStringLiteral("No se pudo crear el archivo \"%1\". %2").arg(path, probe.errorString()));
    }
  }
  QPdfWriter writer(path);
  // At the layout's own resolution a device unit equals a layout unit, so PaintPage scales by
  // about 1.
  writer.setResolution(static_cast<int>(kLayoutDpi));
  writer.setPageSize(QPageSize(QSizeF(Page().widthMm, Page().heightMm), QPageSize::Millimeter,
                               QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  writer.setTitle(Title());
  writer.setCreator(QStringLiteral("Zelmar"));
  QPainter painter;
  if (!painter.begin(&writer)) {
    throw rtl::EInOutError(QStringLiteral("No se pudo crear el archivo \"%1\".").arg(path));
  }
  // Read after the page size and the zero margins are set, so it covers the whole paper.
  const QRectF target(0, 0, writer.width(), writer.height());
  // An empty report still gives one blank page: a PDF without pages is not a document.
  const int count = std::max(1, PageCount());
  for (int i = 0; i < count; ++i) {
    // The writer starts with its first page open, so a new one is asked for only between pages.
    if (i > 0) writer.newPage();
    if (i < PageCount()) PaintPage(painter, i, target);
  }
  // end() writes the closing part of the PDF, including the trailer that AppendPdfInfo looks for,
  // so it must come first.
  if (!painter.end()) {
    throw rtl::EInOutError(QStringLiteral("No se pudo escribir el archivo \"%1\".").arg(path));
  }
  const DocumentInfo& info = Definition().info;
  if (!info.author.isEmpty() || !info.subject.isEmpty()) {
    // The writer knows no author or subject: they go in an update appended to the file.
    AppendPdfInfo(path, Title(), info.author, info.subject);
  }
}

}  // namespace report
