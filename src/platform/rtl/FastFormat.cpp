// Byte writers of the export's fixed patterns.

#include "platform/rtl/FastFormat.h"

#include "platform/rtl/DateTimeInternal.h"
#include "platform/rtl/Exception.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rtl {

// When either separator lies outside ASCII, both fields keep their defaults, so a caller must test
// usable before writing with them.
FastSeparators FastSeparators::From(const FormatSettings& fs) {
  FastSeparators s;
  const char16_t d = fs.DecimalSeparator.unicode();
  const char16_t t = fs.DateSeparator.unicode();
  s.usable = d < 0x80 && t < 0x80;
  if (s.usable) {
    s.decimal = static_cast<char>(d);
    s.date = static_cast<char>(t);
  }
  return s;
}

namespace {

// The next double above a positive finite one.
double NextUp(double x) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + 1); }

}  // namespace

// Not finite values and zero stop here with no digits and scaled_ false, a state the other methods
// each handle. Otherwise RoundScaled gets the first try, and only when it declines are the decimal
// digits worked out.
FastFixed::FastFixed(double value, int decimals)
    : value_(value), decimals_(decimals), finite_(std::isfinite(value)) {
  if (!finite_ || value == 0 || RoundScaled()) return;
  // exp counts the integer digits, so exp + decimals_ is the number of digits to keep. 1234.565
  // has digits 1234565 and exp 4, keeps 6 and becomes 123457, written as 1234.57. 0.005 has exp -2
  // and keeps none, yet its 5 rounds up to 0.01.
  digits_ = detail::ShortestDigits(std::fabs(value));
  // Half away from zero at the last kept place.
  digits_.RoundTo(digits_.exp + decimals_);
  // A value rounded to zero has no sign.
  minus_ = value < 0 && digits_.n > 0;
}

// False means undecided, and leaves the members untouched for the digit path. Below 1e13 the
// scaled value stays under 1e15, within the 2^53 range where a double holds whole numbers exactly.
bool FastFixed::RoundScaled() {
  const double a = std::fabs(value_);
  if (a >= 1e13) return false;
  const double scale = decimals_ == 2 ? 100.0 : 1.0;
  // a * scale exactly, as p + err; its fraction beside the half.
  const double p = a * scale;
  // The fused operation rounds once, so it yields the exact error of the product above.
  const double err = std::fma(a, scale, -p);
  const double whole = std::floor(p);
  const double fraction = (p - whole) + err;
  // The shortest decimal form lies within half an ulp of the value: when a half of the
  // last place is nearer than that (with room for the sums above), only its digits tell.
  const double margin = (NextUp(a) - a) * scale + 4 * (NextUp(p) - p);
  // 1.005 is stored slightly below its decimal form, so the exact product would round down to 100.
  // It falls within the margin, and its digits 1005 then give 1.01.
  if (std::fabs(fraction - 0.5) <= margin) return false;
  // If p was rounded up to a whole number, fraction comes out slightly negative and whole is still
  // the right result.
  units_ = static_cast<std::int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  scaled_ = true;
  minus_ = value_ < 0 && units_ > 0;
  return true;
}

// No terminating zero is written; the returned end is the only mark of the length.
char* FastFixed::Write(char* out, char decimalSeparator) const {
  if (!finite_) {
    const char* text = std::isnan(value_) ? "NAN" : value_ > 0 ? "INF" : "-INF";
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
  }
  if (minus_) *out++ = '-';
  if (scaled_) {
    const std::int64_t whole = decimals_ > 0 ? units_ / 100 : units_;
    // At most 14 digits come out here, because RoundScaled accepts only values below 1e13.
    out = std::to_chars(out, out + 24, whole).ptr;
    if (decimals_ > 0) {
      const int cents = static_cast<int>(units_ % 100);
      *out++ = decimalSeparator;
      *out++ = static_cast<char>('0' + cents / 10);
      *out++ = static_cast<char>('0' + cents % 10);
    }
    return out;
  }
  if (digits_.n == 0 || digits_.exp <= 0) {
    *out++ = '0';
  } else {
    // Trailing zeros were stripped from the digits, so the integer part may need them back: 1e15
    // has the single digit 1 and exp 16, hence one byte copied and 15 zeros filled in.
    const int copied = digits_.exp < digits_.n ? digits_.exp : digits_.n;
    std::memcpy(out, digits_.d, static_cast<std::size_t>(copied));
    out += copied;
    if (digits_.exp > copied) {
      std::memset(out, '0', static_cast<std::size_t>(digits_.exp - copied));
      out += digits_.exp - copied;
    }
  }
  if (decimals_ > 0) {
    *out++ = decimalSeparator;
    // A negative position is a zero between the separator and the first digit: 0.01 has digit 1
    // and exp -1, so positions -1 and 0 give "01".
    for (int j = 0; j < decimals_; ++j) {
      const int pos = digits_.exp + j;
      *out++ = pos >= 0 && pos < digits_.n ? digits_.d[pos] : '0';
    }
  }
  return out;
}

void FastFixed::AppendTo(QByteArray& out, char decimalSeparator) const {
  char buf[kFastNumberMax];
  const char* end = Write(buf, decimalSeparator);
  out.append(buf, end - buf);
}

double FastFixed::Value() const {
  if (!finite_) {
    char buf[8];
    // Write puts at most four bytes here for a value that is not finite, so the message carries
    // the same text an export would show.
    const char* end = Write(buf, '.');
    throw EConvertError(
        QStringLiteral("'%1' no es un número válido").arg(QLatin1String(buf, end - buf)));
  }
  if (scaled_) {
    // Below 2^53 hundredths both the quotient and the text's reading are the nearest double
    // to the same fraction.
    if (units_ == 0) return 0.0;
    const double v = static_cast<double>(units_) / (decimals_ > 0 ? 100.0 : 1.0);
    return minus_ ? -v : v;
  }
  if (digits_.n == 0) return 0.0;
  // The digits read with their exponent: the same decimal number as the written text,
  // so the same double.
  char buf[48];
  // Taking the digits as a whole number lowers the exponent by their count: 123457 with exp 4
  // becomes 123457e-2, that is 1234.57.
  char* p = buf;
  if (minus_) *p++ = '-';
  std::memcpy(p, digits_.d, static_cast<std::size_t>(digits_.n));
  p += digits_.n;
  *p++ = 'e';
  p = std::to_chars(p, buf + sizeof buf, digits_.exp - digits_.n).ptr;
  double d = 0;
  std::from_chars(buf, p, d);
  return d;
}

// Zero needs its own branch because the constructor returns before RoundScaled can set scaled_. On
// false, unidades is left as it was.
bool FastFixed::Escalado(std::int64_t& unidades) const {
  if (!finite_) return false;
  if (value_ == 0) {
    unidades = 0;
    return true;
  }
  if (!scaled_) return false;
  unidades = minus_ ? -units_ : units_;
  return true;
}

char* WriteFloat2(char* out, double value, char decimalSeparator) {
  return FastFixed(value, 2).Write(out, decimalSeparator);
}

char* WriteFloat0(char* out, double value) { return FastFixed(value, 0).Write(out, '.'); }

void AppendFloat2(QByteArray& out, double value, char decimalSeparator) {
  FastFixed(value, 2).AppendTo(out, decimalSeparator);
}

void AppendFloat0(QByteArray& out, double value) { FastFixed(value, 0).AppendTo(out, '.'); }

double RoundHundredths(double value) { return FastFixed(value, 2).Value(); }

namespace {

// The split rounds to the millisecond, so a moment less than half a millisecond before midnight
// can yield the following date.
DateParts DateOrRaise(TDateTime value) {
  std::int64_t serialDay = 0;
  std::int64_t msOfDay = 0;
  DateParts parts;
  if (!detail::SplitDateTime(value, serialDay, msOfDay) || !detail::SerialToDate(serialDay, parts))
    throw EConvertError(QStringLiteral("Argumento no válido para decodificar una fecha"));
  return parts;
}

// v must lie in 0 to 99, or the bytes are not digits; SerialToDate limits years to 9999, which
// keeps both halves in Put4 within that range.
char* Put2(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

char* Put4(char* out, int v) {
  out = Put2(out, v / 100);
  return Put2(out, v % 100);
}

}  // namespace

// Decoding comes before the first byte, so a value that raises leaves the buffer untouched.
char* WriteMonthYear(char* out, TDateTime value, char dateSeparator) {
  const DateParts d = DateOrRaise(value);
  out = Put2(out, d.month);
  *out++ = dateSeparator;
  return Put4(out, d.year);
}

char* WriteIsoDate(char* out, TDateTime value) {
  const DateParts d = DateOrRaise(value);
  out = Put4(out, d.year);
  *out++ = '-';
  out = Put2(out, d.month);
  *out++ = '-';
  return Put2(out, d.day);
}

void AppendMonthYear(QByteArray& out, TDateTime value, char dateSeparator) {
  char buf[kFastDateMax];
  const char* end = WriteMonthYear(buf, value, dateSeparator);
  out.append(buf, end - buf);
}

// The text fills all ten bytes of the buffer, which has no room for a terminator; the append
// therefore goes by length.
void AppendIsoDate(QByteArray& out, TDateTime value) {
  char buf[kFastDateMax];
  const char* end = WriteIsoDate(buf, value);
  out.append(buf, end - buf);
}

}  // namespace rtl
