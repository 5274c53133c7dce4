/*
 * Changes the document information of a finished PDF without altering the bytes already in it.
 * AppendPdfInfo reads the whole file and takes the object count, the root and the old information
 * reference from the last trailer. It carries the old entries over through WithoutKeys, adds the
 * new texts encoded by PdfText, and appends an object, a one-entry cross-reference table and a
 * trailer. The offsets count from the start of the file, so the pieces are built in file order.
 */
#include "platform/report/PdfInfo.h"

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

namespace report {

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
QByteArray PdfText(const QString& text) {
  QByteArray out("<FEFF");
  // The added 0x10000 keeps the leading zeros: "A" is 0x41, becomes 10041, and without its first
  // digit 0041.
  for (const QChar c : text) out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
  return out + '>';
}

// The entries of a dictionary "<< ... >>" with the given keys taken out (values here are
// strings or references, never nested dictionaries).
QByteArray WithoutKeys(QByteArray inner, const QList<QByteArray>& keys) {
  for (const QByteArray& k : keys) {
    const QRegularExpression re(
        QStringLiteral("/%1\\s*(<[^>]*>|\\((?:\\\\.|[^\\\\)])*\\))").arg(QString::fromLatin1(k)));
    // Latin-1 maps each byte to one character and back, so the entries that stay keep their exact
    // bytes.
    inner = QString::fromLatin1(inner).remove(re).toLatin1();
  }
  return inner;
}

}  // namespace

void AppendPdfInfo(const QString& path, const QString& title, const QString& author,
                   const QString& subject) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) {
    throw rtl::EInOutError(QStringLiteral("No se puede escribir el archivo \"%1\".").arg(path));
  }
  const QByteArray pdf = f.readAll();
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  const qsizetype startAt = pdf.lastIndexOf("startxref");
  // A missing "startxref" gives -1, which is also below trailerAt; the file then stays untouched.
  if (trailerAt < 0 || startAt < trailerAt) return;
  const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
  const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
  const auto root =
      QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
  const auto info =
      QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailer);
  const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                        .match(QString::fromLatin1(pdf.mid(startAt)));
  if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch()) return;

  QByteArray entries;
  if (info.hasMatch()) {
    // The old dictionary's entries (creator, producer, dates) stay.
    // At the start of a line: "1 0 obj" must not be found inside "21 0 obj".
    const QByteArray head =
        '\n' + (info.captured(1) + QLatin1Char(' ') + info.captured(2)).toLatin1() + " obj";
    const qsizetype objAt = pdf.lastIndexOf(head);
    const qsizetype open = objAt < 0 ? -1 : pdf.indexOf("<<", objAt);
    const qsizetype close = open < 0 ? -1 : pdf.indexOf(">>", open);
    if (close > open && open >= 0)
      entries = WithoutKeys(pdf.mid(open + 2, close - open - 2), {"Title", "Author", "Subject"});
  }
  entries = entries.trimmed();
  entries += "\n/Title " + PdfText(title);
  if (!author.isEmpty()) entries += "\n/Author " + PdfText(author);
  if (!subject.isEmpty()) entries += "\n/Subject " + PdfText(subject);

  // /Size is one above the highest object number, so it is the first free one: /Size 12 makes this
  // object 12 and the new /Size 13.
  const int number = size.captured(1).toInt();
  QByteArray update;
  if (!pdf.endsWith('\n')) update += '\n';
  // Includes the line feed that may have been added above, because the table must hold the
  // object's exact byte offset.
  const qsizetype objectAt = pdf.size() + update.size();
  update += QByteArray::number(number) + " 0 obj\n<<\n" + entries + "\n>>\nendobj\n";
  const qsizetype xrefAt = pdf.size() + update.size();
  // An entry takes exactly 20 bytes: offset 5321 becomes "0000005321 00000 n " and a line feed.
  update += "xref\n" + QByteArray::number(number) + " 1\n" +
            QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
  // /Prev leads to the older table, through which the other objects are still found.
  update += "trailer\n<<\n/Size " + QByteArray::number(number + 1) + "\n/Root " +
            root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(number) + " 0 R\n/Prev " +
            prev.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
            "\n%%EOF\n";
  if (!f.seek(pdf.size()) || f.write(update) != update.size() || !f.flush()) {
    throw rtl::EInOutError(QStringLiteral("No se puede escribir el archivo \"%1\".").arg(path));
  }
}

}  // namespace report
