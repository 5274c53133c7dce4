#pragma once

#include "platform/rtl/DateTime.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace rtl {

// Type tag of a variant, as the platform's variants knew them.
enum class VarType {
  Empty,
  Null,
  ShortInt,  // int8
  Byte,      // uint8
  SmallInt,  // int16
  Word,      // uint16
  Integer,   // int32
  LongWord,  // uint32
  Int64,
  UInt64,
  Single,
  Double,
  Currency,  // fixed point, four decimals
  Date,      // TDateTime
  Boolean,
  String,
  Array,
};

class Variant;
using VariantArray = std::vector<Variant>;

// The loosely typed value of keys, codes, parameter values and ranges. Conversions and
// comparisons follow the usual variant rules:
//  - null and empty convert to the empty text; null to a number, date or Boolean raises
//    EVariantError, empty converts to 0 / false;
//  - a text converts to a number, date or Boolean when it parses in the current locale
//    (CurrentFormatSettings()), else EVariantError;
//  - a text compared with a number compares as numbers when the text parses, else the
//    comparison raises EVariantError; two texts compare as texts (case-sensitive);
//  - null equals null only; in ordering, empty and null come before every other value.
class Variant {
 public:
  Variant() = default;  // empty
  Variant(std::int8_t v);
  Variant(std::uint8_t v);
  Variant(std::int16_t v);
  Variant(std::uint16_t v);
  Variant(std::int32_t v);
  Variant(std::uint32_t v);
  Variant(std::int64_t v);
  Variant(std::uint64_t v);
  Variant(long long v) : Variant(static_cast<std::int64_t>(v)) {}
  Variant(unsigned long long v) : Variant(static_cast<std::uint64_t>(v)) {}
  Variant(float v);
  Variant(double v);
  Variant(long double v) : Variant(static_cast<double>(v)) {}
  Variant(bool v);
  Variant(const QString& v);
  Variant(const char* v);
  Variant(const QChar* v) = delete;
  Variant(VariantArray v);

  static Variant Null();
  static Variant FromDateTime(TDateTime v);
  static Variant FromCurrency(double v);  // rounded to four decimals
  static Variant FromCurrencyScaled(std::int64_t tenThousandths);

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  bool IsNumeric() const;  // an integer type, single, double or currency
  bool IsOrdinal() const;  // an integer type
  bool IsFloat() const;    // single, double or currency
  bool IsString() const { return type_ == VarType::String; }
  bool IsArray() const { return type_ == VarType::Array; }

  // Conversions by the variant rules; failures raise EVariantError.
  QString ToString() const;
  std::int16_t ToInt16() const;
  std::int32_t ToInt32() const;  // floats are rounded, halves to even, as the platform did
  std::int64_t ToInt64() const;
  double ToDouble() const;
  long double ToExtended() const { return ToDouble(); }
  // Numbers outside 01/01/0001 .. 31/12/9999 raise the overflow error.
  TDateTime ToDateTime() const;
  bool ToBoolean() const;
  std::int64_t CurrencyScaled() const;  // currency value times 10000

  const VariantArray& Array() const;  // raises EVariantError unless an array
  // Copies of a variant share its array until one of them is written through here; keep
  // the reference only while the variant is not copied (a copy made meanwhile shares it).
  VariantArray& Array();

  // Variant equality: raises EVariantError when the two cannot be compared (a text that
  // does not parse against a number).
  bool Equals(const Variant& other) const;
  // -1, 0, 1; raises EVariantError when the two cannot be compared.
  int Compare(const Variant& other) const;

  bool operator==(const Variant& other) const { return Equals(other); }
  bool operator!=(const Variant& other) const { return !Equals(other); }
  bool operator<(const Variant& other) const { return Compare(other) < 0; }
  bool operator<=(const Variant& other) const { return Compare(other) <= 0; }
  bool operator>(const Variant& other) const { return Compare(other) > 0; }
  bool operator>=(const Variant& other) const { return Compare(other) >= 0; }

  // Name of the type for messages ("Null", "String", "Double", ...).
  static QString TypeName(VarType type);

 private:
  using Storage = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, QString,
                               std::shared_ptr<VariantArray>>;
  VarType type_ = VarType::Empty;
  Storage value_;
};

}  // namespace rtl
