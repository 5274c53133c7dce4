/*
 * A value that carries its type at run time, with conversions and comparisons between types. type_
 * says how to read value_: integers up to 64 bits signed share one int64, UInt64 has its own slot,
 * Single, Double and Date are doubles, and Currency is an int64 count of ten-thousandths. Every
 * accessor must switch on type_ first, because std::get throws if the slot does not match. Empty
 * converts as zero, false or empty text, while Null converts to text alone. ToInt32 and ToInt16
 * build on ToInt64, and Equals on Compare. Failed conversions raise EVariantError.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTimeInternal.h"
#include "platform/rtl/Exception.h"

#include <QStringView>

#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {

namespace {

[[noreturn]] void ThrowCannotConvert(VarType from, const char* to) {
  throw EVariantError(QStringLiteral("No se pudo convertir un variante de tipo (%1) al tipo (%2)")
                          .arg(Variant::TypeName(from), QLatin1String(to)));
}

[[noreturn]] void ThrowOverflow(VarType from, const char* to) {
  throw EVariantError(
      QStringLiteral("Desbordamiento al convertir un variante de tipo (%1) al tipo (%2)")
          .arg(Variant::TypeName(from), QLatin1String(to)));
}

[[noreturn]] void ThrowInvalidOperation() {
  throw EVariantError(QStringLiteral("Operación no válida con variantes"));
}

// Types whose value_ is a plain int64. Byte, Word and LongWord belong here because their whole
// range fits. Currency also uses an int64 but must stay out, since its number is scaled by 10000.
bool IsSignedStored(VarType t) {
  switch (t) {
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::SmallInt:
    case VarType::Word:
    case VarType::Integer:
    case VarType::LongWord:
    case VarType::Int64:
      return true;
    default:
      return false;
  }
}

// Rounds halves to even, the way the platform's variant conversions did; the caller
// checks the range before casting.
double RoundHalfEven(double v) { return std::nearbyint(v); }

bool IsTrueText(QStringView s) { return s.compare(u"True", Qt::CaseInsensitive) == 0; }
bool IsFalseText(QStringView s) { return s.compare(u"False", Qt::CaseInsensitive) == 0; }

// Currency scaled by 10000 as text: the shortest decimals, no grouping.
QString CurrencyToText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Work on the magnitude as unsigned so that the most negative value does not overflow.
  std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
  QString out = QString::number(mag / 10000);
  unsigned frac = unsigned(mag % 10000);
  if (frac != 0) {
    // Padding to four digits keeps the place of small fractions: 10500 leaves 500, written "0500"
    // and cut to "05", giving 1.05.
    QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    out += CurrentFormatSettings().DecimalSeparator;
    out += digits;
  }
  if (negative) out.prepend(QLatin1Char('-'));
  return out;
}

// Order of the kinds of value when two variants meet: empty, null, then the rest.
int Rank(VarType t) {
  if (t == VarType::Empty) return 0;
  if (t == VarType::Null) return 1;
  return 2;
}

// Returns 0 when neither side is less, which is also what a NaN would give; Compare rejects NaN
// before it gets here.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

Variant::Variant(std::int8_t v) : type_(VarType::ShortInt), value_(std::int64_t(v)) {}
Variant::Variant(std::uint8_t v) : type_(VarType::Byte), value_(std::int64_t(v)) {}
Variant::Variant(std::int16_t v) : type_(VarType::SmallInt), value_(std::int64_t(v)) {}
Variant::Variant(std::uint16_t v) : type_(VarType::Word), value_(std::int64_t(v)) {}
Variant::Variant(std::int32_t v) : type_(VarType::Integer), value_(std::int64_t(v)) {}
Variant::Variant(std::uint32_t v) : type_(VarType::LongWord), value_(std::int64_t(v)) {}
Variant::Variant(std::int64_t v) : type_(VarType::Int64), value_(v) {}
Variant::Variant(std::uint64_t v) : type_(VarType::UInt64), value_(v) {}
Variant::Variant(float v) : type_(VarType::Single), value_(double(v)) {}
Variant::Variant(double v) : type_(VarType::Double), value_(v) {}
Variant::Variant(bool v) : type_(VarType::Boolean), value_(v) {}
Variant::Variant(const QString& v) : type_(VarType::String), value_(v) {}
Variant::Variant(const char* v) : type_(VarType::String), value_(QString::fromUtf8(v)) {}
// The elements move into a shared block, which copies of the variant can then share.
Variant::Variant(VariantArray v)
    : type_(VarType::Array), value_(std::make_shared<VariantArray>(std::move(v))) {}

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

// The double constructor stores the serial number and then the tag alone is changed, so a Date is
// read back as a double.
Variant Variant::FromDateTime(TDateTime d) {
  Variant v(d);
  v.type_ = VarType::Date;
  return v;
}

// 1.25 becomes 12500. The range test is written as a negation so that NaN fails it as well.
Variant Variant::FromCurrency(double d) {
  const double scaled = RoundHalfEven(d * 10000.0);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0))
    ThrowOverflow(VarType::Double, "Currency");
  return FromCurrencyScaled(std::int64_t(scaled));
}

// Takes a count that is already scaled: 12500 means 1.25. Passing a plain amount would make it
// 10000 times too small.
Variant Variant::FromCurrencyScaled(std::int64_t tenThousandths) {
  Variant v(tenThousandths);
  v.type_ = VarType::Currency;
  return v;
}

// Goes by the stored type, so Boolean, Date and text that looks like a number are not numeric.
bool Variant::IsNumeric() const { return IsOrdinal() || IsFloat(); }

bool Variant::IsOrdinal() const { return IsSignedStored(type_) || type_ == VarType::UInt64; }

// Currency counts as a float here because it can hold a fraction, although it is stored as an
// integer.
bool Variant::IsFloat() const {
  return type_ == VarType::Single || type_ == VarType::Double || type_ == VarType::Currency;
}

// These names appear in the conversion error messages. The return after the switch answers for a
// value outside the enumeration.
QString Variant::TypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return QStringLiteral("Empty");
    case VarType::Null:
      return QStringLiteral("Null");
    case VarType::ShortInt:
      return QStringLiteral("ShortInt");
    case VarType::Byte:
      return QStringLiteral("Byte");
    case VarType::SmallInt:
      return QStringLiteral("SmallInt");
    case VarType::Word:
      return QStringLiteral("Word");
    case VarType::Integer:
      return QStringLiteral("Integer");
    case VarType::LongWord:
      return QStringLiteral("LongWord");
    case VarType::Int64:
      return QStringLiteral("Int64");
    case VarType::UInt64:
      return QStringLiteral("UInt64");
    case VarType::Single:
      return QStringLiteral("Single");
    case VarType::Double:
      return QStringLiteral("Double");
    case VarType::Currency:
      return QStringLiteral("Currency");
    case VarType::Date:
      return QStringLiteral("Date");
    case VarType::Boolean:
      return QStringLiteral("Boolean");
    case VarType::String:
      return QStringLiteral("String");
    case VarType::Array:
      return QStringLiteral("Array");
  }
  return QStringLiteral("Unknown");
}

QString Variant::ToString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null:
      return QString();
    case VarType::UInt64:
      return QString::number(std::get<std::uint64_t>(value_));
    case VarType::Single: {
      // A single shows the digits a single holds, not the noise of its widening.
      const float f = float(std::get<double>(value_));
      // 0.1f widened directly would show as 0.10000000149011612. The shortest text of the float is
      // "0.1", and reading that back as a double gives the value to show. The widened value
      // remains as a fallback.
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, f);
      double d = f;
      if (res.ec == std::errc()) std::from_chars(buf, res.ptr, d);
      return FloatToStr(d);
    }
    case VarType::Double:
      return FloatToStr(std::get<double>(value_));
    case VarType::Currency:
      return CurrencyToText(std::get<std::int64_t>(value_));
    case VarType::Date:
      return DateTimeToStr(std::get<double>(value_));
    case VarType::Boolean:
      return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::String:
      return std::get<QString>(value_);
    case VarType::Array:
      ThrowCannotConvert(type_, "String");
    // What remains are the types of IsSignedStored. A new type with another slot needs its own
    // case here and in the other switches, or std::get throws std::bad_variant_access instead of
    // EVariantError.
    default:
      return QString::number(std::get<std::int64_t>(value_));
  }
}

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty:
      return 0.0;
    case VarType::UInt64:
      return double(std::get<std::uint64_t>(value_));
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return std::get<double>(value_);
    case VarType::Currency:
      return double(std::get<std::int64_t>(value_)) / 10000.0;
    case VarType::Boolean:
      // True is -1 as a number, here and in ToInt64 and CompareValue; the three must agree for
      // comparisons to work.
      return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::String: {
      double d = 0;
      if (!TryStrToFloat(std::get<QString>(value_), d)) ThrowCannotConvert(type_, "Double");
      return d;
    }
    case VarType::Null:
    case VarType::Array:
      ThrowCannotConvert(type_, "Double");
    default:
      return double(std::get<std::int64_t>(value_));
  }
}

// Fractions round with halves to even, and what does not fit raises an error instead of wrapping.
std::int64_t Variant::ToInt64() const {
  auto fromDouble = [this](double d) -> std::int64_t {
    const double r = RoundHalfEven(d);
    // The upper bound is exclusive because the largest int64 has no exact double; 2^63 is the next
    // one up and would overflow the cast. NaN fails the test too.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) ThrowOverflow(type_, "Int64");
    return std::int64_t(r);
  };
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::UInt64: {
      const auto u = std::get<std::uint64_t>(value_);
      if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        ThrowOverflow(type_, "Int64");
      return std::int64_t(u);
    }
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return fromDouble(std::get<double>(value_));
    case VarType::Currency: {
      // Exact integer rounding of the scaled value, halves to even.
      const std::int64_t s = std::get<std::int64_t>(value_);
      // Division cuts toward zero and the remainder keeps the sign. 25000 gives q 2 and r 5000,
      // and 2 is even, so it stays 2; 35000 gives 3 and goes to 4; -35000 gives -3 and goes to -4.
      std::int64_t q = s / 10000;
      const std::int64_t r = s % 10000;
      if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
      else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
      return q;
    }
    case VarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::String: {
      const QString& s = std::get<QString>(value_);
      std::int64_t i = 0;
      // Integer text is tried first, since going through a double would lose digits beyond 2^53.
      // Text such as "2.5" then takes the second path and rounds to 2.
      if (TryStrToInt64(s, i)) return i;
      double d = 0;
      if (!TryStrToFloat(s, d)) ThrowCannotConvert(type_, "Int64");
      return fromDouble(d);
    }
    case VarType::Null:
    case VarType::Array:
      ThrowCannotConvert(type_, "Int64");
    default:
      return std::get<std::int64_t>(value_);
  }
}

std::int32_t Variant::ToInt32() const {
  // Null and arrays are refused first, so that in the catch below a failure of anything but text
  // can only be an overflow.
  if (type_ == VarType::Null || type_ == VarType::Array) ThrowCannotConvert(type_, "Integer");
  std::int64_t i = 0;
  try {
    i = ToInt64();
  } catch (const EVariantError&) {
    // Report the target the caller asked for.
    if (type_ == VarType::String) ThrowCannotConvert(type_, "Integer");
    ThrowOverflow(type_, "Integer");
  }
  // Text that fits 64 bits but not 32, such as "3000000000", is reported here as an overflow, not
  // as text that cannot be converted.
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    ThrowOverflow(type_, "Integer");
  return std::int32_t(i);
}

// Works like ToInt32 with the 16-bit range, -32768 to 32767.
std::int16_t Variant::ToInt16() const {
  if (type_ == VarType::Null || type_ == VarType::Array) ThrowCannotConvert(type_, "SmallInt");
  std::int64_t i = 0;
  try {
    i = ToInt64();
  } catch (const EVariantError&) {
    if (type_ == VarType::String) ThrowCannotConvert(type_, "SmallInt");
    ThrowOverflow(type_, "SmallInt");
  }
  if (i < std::numeric_limits<std::int16_t>::min() || i > std::numeric_limits<std::int16_t>::max())
    ThrowOverflow(type_, "SmallInt");
  return std::int16_t(i);
}

// Text goes through the date parser alone, so a number written as text is not read as a serial
// number here unless that parser accepts it.
TDateTime Variant::ToDateTime() const {
  switch (type_) {
    case VarType::Null:
    case VarType::Array:
      ThrowCannotConvert(type_, "Date");
    case VarType::String: {
      TDateTime d = 0;
      if (!TryStrToDateTime(std::get<QString>(value_), d)) ThrowCannotConvert(type_, "Date");
      return d;
    }
    default: {
      // Values already typed as Date take this path too and are range-checked. day, ms and parts
      // serve the check alone; the result keeps its full precision.
      const double d = ToDouble();
      // A number is a date only when the formatter can show it (01/01/0001 .. 31/12/9999,
      // rounded to the millisecond as the formatter rounds it); anything else would be
      // taken for a date here and fail later in a report or a parameter.
      std::int64_t day = 0;
      std::int64_t ms = 0;
      DateParts parts;
      if (!detail::SplitDateTime(d, day, ms) || !detail::SerialToDate(day, parts))
        ThrowOverflow(type_, "Date");
      return d;
    }
  }
}

bool Variant::ToBoolean() const {
  switch (type_) {
    case VarType::Empty:
      return false;
    case VarType::Boolean:
      return std::get<bool>(value_);
    case VarType::UInt64:
      return std::get<std::uint64_t>(value_) != 0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return std::get<double>(value_) != 0.0;
    case VarType::String: {
      const QString& s = std::get<QString>(value_);
      // The words are tested first, ignoring case and outer spaces; other text must read as a
      // number, where anything but zero is true.
      const QStringView t = QStringView(s).trimmed();
      if (IsTrueText(t)) return true;
      if (IsFalseText(t)) return false;
      double d = 0;
      if (!TryStrToFloat(s, d)) ThrowCannotConvert(type_, "Boolean");
      return d != 0.0;
    }
    case VarType::Null:
    case VarType::Array:
      ThrowCannotConvert(type_, "Boolean");
    // Covers Currency as well: the scaled count is zero exactly when the amount is, so no division
    // is needed.
    default:
      return std::get<std::int64_t>(value_) != 0;
  }
}

// Gives the amount in ten-thousandths. Integers are multiplied exactly, while the remaining types
// go through a double and round to four decimals.
std::int64_t Variant::CurrencyScaled() const {
  switch (type_) {
    case VarType::Currency:
      return std::get<std::int64_t>(value_);
    case VarType::Empty:
      return 0;
    case VarType::Null:
    case VarType::Array:
      ThrowCannotConvert(type_, "Currency");
    default:
      if (IsSignedStored(type_)) {
        const std::int64_t i = std::get<std::int64_t>(value_);
        // The limit is divided instead of the value multiplied, since the product could overflow
        // before it was tested. The largest integer that passes is 922337203685477.
        if (i > std::numeric_limits<std::int64_t>::max() / 10000 ||
            i < std::numeric_limits<std::int64_t>::min() / 10000)
          ThrowOverflow(type_, "Currency");
        return i * 10000;
      }
      try {
        // The inner call is on a Currency value, so it returns at once. The catch replaces its
        // error with one that names the type of this variant.
        return FromCurrency(ToDouble()).CurrencyScaled();
      } catch (const EVariantError&) {
        if (type_ == VarType::String) ThrowCannotConvert(type_, "Currency");
        ThrowOverflow(type_, "Currency");
      }
  }
}

// Reading through this overload never copies the elements. On a variant that is not const, the
// other overload is chosen, and it may copy.
const VariantArray& Variant::Array() const {
  if (type_ != VarType::Array) ThrowInvalidOperation();
  return *std::get<std::shared_ptr<VariantArray>>(value_);
}

// The reference belongs to the block held now. Once the variant is copied, that block is shared,
// so call this again before writing instead of keeping an old reference.
VariantArray& Variant::Array() {
  if (type_ != VarType::Array) ThrowInvalidOperation();
  auto& p = std::get<std::shared_ptr<VariantArray>>(value_);
  // Copies share the elements until one of them is written to.
  if (p.use_count() > 1) p = std::make_shared<VariantArray>(*p);
  return *p;
}

namespace {

// The numeric value of a variant that compares as a number; text must parse.
double CompareValue(const Variant& v) {
  if (v.Type() == VarType::String) {
    const QString s = v.ToString();
    double d = 0;
    if (TryStrToFloat(s, d)) return d;
    const QStringView t = QStringView(s).trimmed();
    if (IsTrueText(t)) return -1.0;
    if (IsFalseText(t)) return 0.0;
    ThrowCannotConvert(VarType::String, "Double");
  }
  return v.ToDouble();
}

// Pairs of these can be compared as integers. Since True is -1, it equals the integer -1 and not
// 1.
bool IsIntegerLike(const Variant& v) { return v.IsOrdinal() || v.Type() == VarType::Boolean; }

}  // namespace

// Returns -1, 0 or 1. The cases run from exact to approximate: rank, text, currency, integers,
// dates, and last a comparison as doubles. Moving the last one up would make large integers that
// differ compare as equal.
int Variant::Compare(const Variant& other) const {
  const int ra = Rank(type_), rb = Rank(other.type_);
  // Empty sorts before Null and Null before any value; two Nulls compare as 0.
  if (ra != 2 || rb != 2) return Sign(ra, rb);
  if (type_ == VarType::Array || other.type_ == VarType::Array) ThrowInvalidOperation();
  // Two texts compare as text even if both hold numbers, so "10" comes before "9".
  if (type_ == VarType::String && other.type_ == VarType::String)
    return Sign(QString::compare(std::get<QString>(value_), std::get<QString>(other.value_),
                                 Qt::CaseSensitive),
                0);
  if (type_ == VarType::Currency && other.type_ == VarType::Currency)
    return Sign(std::get<std::int64_t>(value_), std::get<std::int64_t>(other.value_));
  if (IsIntegerLike(*this) && IsIntegerLike(other)) {
    // Exact, also for UInt64 beyond the signed range.
    if (type_ == VarType::UInt64 || other.type_ == VarType::UInt64) {
      // An Integer -1 and the largest UInt64 have the same 64 bits, so the sign is carried beside
      // them. Differing signs settle the order before the bits are looked at.
      auto asWide = [](const Variant& v, bool& neg) -> std::uint64_t {
        if (v.type_ == VarType::UInt64) return neg = false, std::get<std::uint64_t>(v.value_);
        const std::int64_t i = v.ToInt64();
        neg = i < 0;
        return std::uint64_t(i);
      };
      bool na = false, nb = false;
      const std::uint64_t ua = asWide(*this, na), ub = asWide(other, nb);
      if (na != nb) return na ? -1 : 1;
      return Sign(ua, ub);  // same sign: two's complement keeps the order
    }
    return Sign(ToInt64(), other.ToInt64());
  }
  // Text that reads as a date is compared by its serial number. Otherwise both sides fall through
  // to the numeric comparison, which raises an error if the text is no number either.
  if (type_ == VarType::Date && other.type_ == VarType::String) {
    TDateTime d = 0;
    if (TryStrToDateTime(other.ToString(), d)) return Sign(std::get<double>(value_), d);
  } else if (type_ == VarType::String && other.type_ == VarType::Date) {
    TDateTime d = 0;
    if (TryStrToDateTime(ToString(), d)) return Sign(d, std::get<double>(other.value_));
  }
  const double a = CompareValue(*this);
  const double b = CompareValue(other);
  // A NaN has no place in any order; taking it as equal would match every value.
  if (std::isnan(a) || std::isnan(b)) ThrowInvalidOperation();
  return Sign(a, b);
}

// Arrays match when they have the same length and equal elements, nested arrays included. An array
// against a single value other than Empty or Null raises the error from Compare.
bool Variant::Equals(const Variant& other) const {
  if (type_ == VarType::Array && other.type_ == VarType::Array) {
    const auto& a = Array();
    const auto& b = other.Array();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!a[i].Equals(b[i])) return false;
    return true;
  }
  // Empty equals Empty and Null equals Null, but neither equals the other, nor zero or empty text.
  if (Rank(type_) != 2 || Rank(other.type_) != 2) return type_ == other.type_;
  return Compare(other) == 0;
}

}  // namespace rtl
