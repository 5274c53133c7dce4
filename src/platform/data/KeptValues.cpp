/*
 * Converts a value to what a field's column stores, answering false when the field's type cannot
 * take it, and separately writes a value as text without regard to any field. KeepForColumn tries
 * null first, then the value as it is, then a conversion by type. Integers pass through IntegerOf
 * and IntegerInRange, so a fraction or a number out of range is refused and not rounded.
 */
#include "platform/data/KeptValues.h"

#include "platform/data/ColumnStore.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/Exception.h"

#include <QLocale>

#include <cmath>
#include <cstdint>

namespace data::detail {

namespace {

bool IntegerInRange(TFieldType type, std::int64_t n) {
  switch (type) {
    case TFieldType::ShortInt:
      return n >= -128 && n <= 127;
    case TFieldType::SmallInt:
      return n >= -32768 && n <= 32767;
    case TFieldType::Word:
      return n >= 0 && n <= 65535;
    case TFieldType::Integer:
      return n >= INT32_MIN && n <= INT32_MAX;
    default:
      return true;
  }
}

// A whole number that a double holds exactly enough to be one (2^63 is past int64).
bool WholeNumber(double d, std::int64_t& n) {
  // Tested before the cast, which is undefined for NaN, infinity and values past int64.
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2233720368547758e18)
    return false;
  n = static_cast<std::int64_t>(d);
  return true;
}

bool IntegerOf(const rtl::Variant& v, std::int64_t& n) {
  if (v.IsString()) {
    const QString s = v.ToString().trimmed();
    bool ok = false;
    // Read as an integer first to keep all 64-bit digits. "1e3" and "12.0" then pass as doubles,
    // while "12.5" is refused.
    n = s.toLongLong(&ok);
    if (ok) return true;
    const double d = s.toDouble(&ok);
    return ok && WholeNumber(d, n);
  }
  if (v.IsFloat()) return WholeNumber(v.ToDouble(), n);
  if (v.IsOrdinal()) {
    n = v.ToInt64();
    return true;
  }
  return false;
}

}  // namespace

bool KeepForColumn(const TField& field, const rtl::Variant& v, rtl::Variant& out) {
  if (v.IsEmptyOrNull()) {
    out = rtl::Variant::Null();
    return true;
  }
  if (StoresAsIs(field, v)) {
    out = v;
    return true;
  }
  const TFieldType type = field.DataType();
  try {
    if (IsTextType(type)) {
      out = rtl::Variant(field.FormatValue(v));
      return true;
    }
    if (IsIntegerType(type)) {
      std::int64_t n = 0;
      if (!IntegerOf(v, n) || !IntegerInRange(type, n)) return false;
      out = field.Coerce(rtl::Variant(n));
      return true;
    }
    if (v.IsString()) {
      // For date-time, Boolean and Blob fields a text is taken only when StoresAsIs accepted it
      // above.
      if (type != TFieldType::Float && type != TFieldType::Currency) return false;
      bool ok = false;
      const double d = v.ToString().trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(d)) return false;
      out = field.Coerce(rtl::Variant(d));
      return true;
    }
    out = field.Coerce(v);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

QString DatabaseText(const rtl::Variant& v) {
  if (v.IsString()) return v.ToString();
  if (v.IsOrdinal()) return QString::number(v.ToInt64());
  // The fewest digits that read back as the same double, so 0.1 gives "0.1".
  if (v.IsFloat()) return QString::number(v.ToDouble(), 'g', QLocale::FloatingPointShortest);
  try {
    return v.ToString();
  } catch (const rtl::Exception&) {
    return rtl::Variant::TypeName(v.Type());
  }
}

}  // namespace data::detail
