#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exception.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>

namespace rtl {

namespace {

QMutex gMutex;
QString gOverride;

// Windows-1252 from 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

bool Is1252(const QString& codePage) {
  return codePage.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) == 0 ||
         codePage.compare(QLatin1String("cp1252"), Qt::CaseInsensitive) == 0 ||
         codePage == QLatin1String("1252");
}

// Our own table: the ICU converter writes 0x1A for a missing character, not "?".
QByteArray Encode1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.append(static_cast<char>(c));
      continue;
    }
    // The five undefined bytes decode to the control characters of the same value; those
    // go back to the same byte so that a file read and written again is unchanged.
    if (c >= 0x80 && c <= 0x9F && kHigh1252[c - 0x80] == 0) {
      out.append(static_cast<char>(c));
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;  // one character outside the code page: one "?"
      out.append('?');
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k) {
      if (kHigh1252[k] != 0 && kHigh1252[k] == c) {
        b = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.append(b);
  }
  return out;
}

// The undefined bytes come back as the control characters of the same value, as the
// system's own conversion gives them.
QString Decode1252(const QByteArray& bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char16_t c = b;
    if (b >= 0x80 && b <= 0x9F && kHigh1252[b - 0x80] != 0) c = kHigh1252[b - 0x80];
    d[i] = QChar(c);
  }
  return out;
}

[[noreturn]] void RaiseUnknown(const QString& codePage) {
  throw EConvertError(QStringLiteral("Página de códigos desconocida: \"%1\"").arg(codePage));
}

}  // namespace

QString CurrentCodePage() {
  {
    QMutexLocker lock(&gMutex);
    if (!gOverride.isEmpty()) return gOverride;
  }
  const QString env = qEnvironmentVariable("ZNM_CODEPAGE").trimmed();
  return env.isEmpty() ? QStringLiteral("windows-1252") : env;
}

void SetCurrentCodePage(const QString& codePage) {
  QMutexLocker lock(&gMutex);
  gOverride = codePage.trimmed();
}

QByteArray EncodeText(const QString& text, const QString& codePage) {
  if (Is1252(codePage)) return Encode1252(text);
  QStringEncoder enc(codePage.toUtf8().constData());
  if (!enc.isValid()) RaiseUnknown(codePage);
  QByteArray whole = enc(text);
  if (!enc.hasError()) return whole;
  // Some character is missing: go again character by character so that each missing one
  // becomes a single "?" whatever the converter would substitute.
  QByteArray out;
  out.reserve(whole.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    qsizetype len = 1;
    if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) len = 2;
    // A fresh converter per character: after a failure resetState() leaves the error
    // flag set, which would turn every later character into "?" as well.
    QStringEncoder single(codePage.toUtf8().constData());
    const QByteArray one = single(QStringView(text).mid(i, len));
    if (single.hasError() || one.isEmpty()) {
      out.append('?');
    } else {
      out.append(one);
    }
    i += len;
  }
  return out;
}

QByteArray EncodeText(const QString& text) { return EncodeText(text, CurrentCodePage()); }

qsizetype FirstUnencodable(QStringView text, const QString& codePage) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i].unicode() < 0x80) ++i;
  if (i == n) return -1;
  const bool cp1252 = Is1252(codePage);
  for (; i < n;) {
    const char16_t c = text[i].unicode();
    qsizetype len = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) len = 2;
    if (c >= 0x80) {
      bool held;
      if (cp1252) {
        held = len == 1 && (Encode1252(text.mid(i, 1).toString()) != "?");
      } else {
        QStringEncoder single(codePage.toUtf8().constData());
        if (!single.isValid()) RaiseUnknown(codePage);
        const QByteArray one = single(text.mid(i, len));
        held = !single.hasError() && !one.isEmpty();
      }
      if (!held) return i;
    }
    i += len;
  }
  return -1;
}

QString CharacterName(QStringView text, qsizetype at) {
  const bool pair =
      text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
  const char32_t code = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
  const QString hex =
      QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0');
  // A character that cannot be shown (a lone surrogate, a line break) goes by its code alone.
  const QChar c = text[at];
  if ((!pair && c.isSurrogate()) || c.category() == QChar::Separator_Line ||
      c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Control ||
      c.category() == QChar::Other_Format)
    return QStringLiteral("U+") + hex;
  return QStringLiteral("U+%1 (%2)").arg(hex, text.mid(at, pair ? 2 : 1).toString());
}

QString DecodeText(const QByteArray& bytes, const QString& codePage) {
  if (Is1252(codePage)) return Decode1252(bytes);
  QStringDecoder dec(codePage.toUtf8().constData(), QStringConverter::Flag::Stateless);
  if (!dec.isValid()) RaiseUnknown(codePage);
  return dec(bytes);
}

QString DecodeText(const QByteArray& bytes) { return DecodeText(bytes, CurrentCodePage()); }

}  // namespace rtl
