/*
 * Converts between text and numbers with the locale's decimal separator, and turns dates into
 * text. Reading goes through the Try functions, which return false on bad input and set the value
 * only on success; StrToFloat, StrToInt and StrToInt64 wrap them and throw EConvertError instead.
 * Floats are first rewritten as plain ASCII for std::from_chars, while integers are parsed by hand
 * in ParseInteger, shared by both widths. FloatToStr takes digits and exponent from std::to_chars
 * and lays them out itself.
 */
#include "platform/rtl/Conversions.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace rtl {

namespace {

// Control characters count as blank too, not just the space.
inline bool IsBlank(QChar c) { return c.unicode() <= 32; }

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Blanks around the text do not count.
QStringView Trimmed(const QString& text) {
  // The view points into the caller's string and must not outlive it.
  const QChar* b = text.constData();
  const QChar* e = b + text.size();
  while (b < e && IsBlank(*b)) ++b;
  while (e > b && IsBlank(e[-1])) --e;
  return QStringView(b, e - b);
}

// Copies the number into an ASCII buffer for from_chars, with '.' for the locale's
// separator; false unless it has the shape [sign] digits [sep digits] [E [sign] digits]
// with at least one mantissa digit.
bool ToAsciiNumber(QStringView s, QChar decimal, char* out, std::size_t& len, bool& expNegative) {
  // Each character read writes at most one, so a buffer as long as the text is enough.
  std::size_t o = 0;
  qsizetype i = 0;
  const qsizetype n = s.size();
  expNegative = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    // A plus sign is skipped because from_chars does not accept one in front of a number.
    if (s[i] == u'-') out[o++] = '-';
    ++i;
  }
  int mantissaDigits = 0;
  while (i < n && IsDigit(s[i].unicode())) {
    out[o++] = char(s[i++].unicode());
    ++mantissaDigits;
  }
  // With a comma as separator, "1.5" stops at the point and fails the final check that all the
  // text was used. Grouping marks fail the same way.
  if (i < n && s[i] == decimal) {
    out[o++] = '.';
    ++i;
    while (i < n && IsDigit(s[i].unicode())) {
      out[o++] = char(s[i++].unicode());
      ++mantissaDigits;
    }
  }
  // ".5" and "5." pass, a lone separator does not.
  if (mantissaDigits == 0) return false;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    out[o++] = 'e';
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
      if (s[i] == u'-') {
        out[o++] = '-';
        expNegative = true;
      }
      ++i;
    }
    int expDigits = 0;
    while (i < n && IsDigit(s[i].unicode())) {
      out[o++] = char(s[i++].unicode());
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  len = o;
  return i == n;
}

[[noreturn]] void ThrowBadInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' no es un número entero válido").arg(text));
}

// Decimal with sign, or hexadecimal after '$' or 0x; hexadecimal wraps at `bits`.
bool ParseInteger(const QString& text, int bits, std::int64_t& value) {
  const QStringView s = Trimmed(text);
  qsizetype i = 0;
  const qsizetype n = s.size();
  bool negative = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Nothing is left after the sign or prefix, as in "", "-" or "$".
  if (i == n) return false;
  std::uint64_t mag = 0;
  if (hex) {
    const std::uint64_t limit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    for (; i < n; ++i) {
      const char16_t c = s[i].unicode();
      unsigned d;
      if (IsDigit(c))
        d = c - u'0';
      else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        return false;
      // Tested before the shift so that no high bits are lost. Leading zeros cost nothing, but at
      // 32 bits "$100000000" fails on its ninth digit, when the value is already 0x10000000.
      if (mag > (limit >> 4)) return false;
      mag = (mag << 4) | d;
      if (mag > limit) return false;
    }
    // Hex gives the bit pattern: $FFFFFFFF is -1 as a 32-bit integer.
    std::int64_t v =
        bits == 32 ? std::int64_t(std::int32_t(std::uint32_t(mag))) : std::int64_t(mag);
    // Negated as unsigned, where wrapping is defined. The sign applies to the bit pattern, so
    // "-$FFFFFFFF" is 1 at 32 bits.
    value = negative ? std::int64_t(0ull - std::uint64_t(v)) : v;
    return true;
  }
  const std::uint64_t maxPos = bits == 32 ? std::uint64_t(std::numeric_limits<std::int32_t>::max())
                                          : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: -2147483648 is read, 2147483648 is not.
  const std::uint64_t limit = negative ? maxPos + 1 : maxPos;
  for (; i < n; ++i) {
    const char16_t c = s[i].unicode();
    if (!IsDigit(c)) return false;
    const unsigned d = c - u'0';
    // Tested before multiplying, so mag cannot overflow. With limit 2147483647 and mag 214748364,
    // digit 7 gives a bound of 214748364 and passes, while digit 8 gives 214748363 and fails.
    if (mag > (limit - d) / 10) return false;
    mag = mag * 10 + d;
  }
  value = negative ? std::int64_t(0ull - mag) : std::int64_t(mag);
  return true;
}

}  // namespace

bool TryStrToFloat(const QString& text, double& value, const FormatSettings& fs) {
  const QStringView s = Trimmed(text);
  if (s.isEmpty()) return false;
  char stackBuf[96];
  std::string heapBuf;
  char* buf = stackBuf;
  // Short texts avoid an allocation; 96 characters or more go to the heap buffer.
  if (std::size_t(s.size()) >= sizeof stackBuf) {
    heapBuf.resize(std::size_t(s.size()) + 1);
    buf = heapBuf.data();
  }
  std::size_t len = 0;
  bool expNegative = false;
  if (!ToAsciiNumber(s, fs.DecimalSeparator, buf, len, expNegative)) return false;
  double d = 0;
  const auto res = std::from_chars(buf, buf + len, d);
  // from_chars reports both extremes with the same code, so the sign of the exponent decides:
  // "1E-400" reads as 0 and "-1E-400" as -0.0, but "1E400" fails.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large does not read at all.
    if (!expNegative) return false;
    d = buf[0] == '-' ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || res.ptr != buf + len) {
    return false;
  }
  value = d;
  return true;
}

double StrToFloat(const QString& text, const FormatSettings& fs) {
  double d = 0;
  if (!TryStrToFloat(text, d, fs))
    throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(text));
  return d;
}

bool TryStrToInt(const QString& text, std::int32_t& value) {
  std::int64_t v = 0;
  // The range test still matters after a 32-bit parse: "-$80000000" negates the smallest integer
  // and comes back as 2147483648.
  if (!ParseInteger(text, 32, v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return false;
  value = std::int32_t(v);
  return true;
}

std::int32_t StrToInt(const QString& text) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) ThrowBadInteger(text);
  return v;
}

bool TryStrToInt64(const QString& text, std::int64_t& value) {
  return ParseInteger(text, 64, value);
}

std::int64_t StrToInt64(const QString& text) {
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v)) ThrowBadInteger(text);
  return v;
}

QString IntToStr(std::int64_t value) { return QString::number(value); }

QString FloatToStr(double value, const FormatSettings& fs) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Negative zero compares equal to 0 as well, so it is written without a sign.
  if (value == 0) return QStringLiteral("0");

  // Shortest digits that read back as the value; beyond 15 digits, round to 15.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(res.ptr - buf)));
  const bool negative = buf[0] == '-';
  const char* m = buf + (negative ? 1 : 0);
  // For "1.25e+02" the part before the 'e' has 4 characters, which makes 3 digits.
  int digitCount = int(e - m) - (e - m > 1 ? 1 : 0);  // "d.ddd" minus the point
  if (digitCount > 15) {
    // Precision 14 means 15 significant digits. The sum 0.1 + 0.2 needs 17 digits,
    // 3.0000000000000004e-01, and after rounding and dropping zeros it is written as 0.3.
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    // The 'e' moves when the text is rewritten and must be found again; m still holds because the
    // sign is unchanged.
    e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(res.ptr - buf)));
  }
  // Collect the significant digits without trailing zeros, and the exponent.
  char digits[20];
  int nd = 0;
  for (const char* p = m; p < e; ++p)
    if (*p != '.') digits[nd++] = *p;
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  int exponent = 0;
  // from_chars rejects a plus sign, so it is stepped over; a minus sign is left for it to read.
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exponent);

  char16_t out[48];
  int o = 0;
  if (negative) out[o++] = u'-';
  const char16_t sep = fs.DecimalSeparator.unicode();
  // The exponent is that of the first digit: 1e15 becomes "1E15" and 0.00001 becomes "1E-5", while
  // 0.0001 is still written out.
  if (exponent >= 15 || exponent < -4) {
    out[o++] = char16_t(digits[0]);
    if (nd > 1) {
      out[o++] = sep;
      for (int i = 1; i < nd; ++i) out[o++] = char16_t(digits[i]);
    }
    out[o++] = u'E';
    char eb[8];
    const auto er = std::to_chars(eb, eb + sizeof eb, exponent);
    for (const char* p = eb; p < er.ptr; ++p) out[o++] = char16_t(*p);
  } else if (exponent < 0) {
    out[o++] = u'0';
    out[o++] = sep;
    // Writes one zero fewer than the size of the exponent, as the first digit fills the last
    // place: 0.00125 has exponent -3 and gets two zeros before "125".
    for (int i = -1; i > exponent; --i) out[o++] = u'0';
    for (int i = 0; i < nd; ++i) out[o++] = char16_t(digits[i]);
  } else {
    // Places beyond the stored digits are filled with zeros, restoring those trimmed above: 1200
    // is kept as "12" with exponent 3. For 12.5, digits "125" and exponent 1 put the separator
    // after "12".
    for (int i = 0; i <= exponent; ++i) out[o++] = i < nd ? char16_t(digits[i]) : u'0';
    if (nd > exponent + 1) {
      out[o++] = sep;
      for (int i = exponent + 1; i < nd; ++i) out[o++] = char16_t(digits[i]);
    }
  }
  // This constructor copies the characters, so returning text built in a local buffer is fine.
  return QString(reinterpret_cast<const QChar*>(out), o);
}

QString DateToStr(TDateTime value, const FormatSettings& fs) {
  return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(TDateTime value, const FormatSettings& fs) {
  return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(TDateTime value, const FormatSettings& fs) {
  // Like the two functions above, it only picks a pattern; FormatDateTime fills it in from fs.
  return FormatDateTime(QStringLiteral("c"), value, fs);
}

}  // namespace rtl
