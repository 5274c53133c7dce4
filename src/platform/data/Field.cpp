/*
 * Converts between variants, a field's declared type and text, while the values themselves stay in
 * the dataset that the field points to. The typed getters and the text ones start from Value(),
 * which asks the dataset, and the setters all end in SetValue(), which hands the value back to it.
 * Coerce brings a value to the declared type or raises, and FormatValue and FormatDisplay make
 * text of it. The dataset pointer is used without a check, so the dataset must outlive its use
 * through the field.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

namespace data {

namespace {

[[noreturn]] void RaiseBadValue(const TField& f, const rtl::Variant& v) {
  QString text;
  try {
    // Making the message can itself fail when the value has no text form; the name of its type is
    // shown then, so the conversion error is still the one raised.
    text = v.ToString();
  } catch (const rtl::Exception&) {
    text = rtl::Variant::TypeName(v.Type());
  }
  throw rtl::EConvertError(
      QStringLiteral("'%1' no es un valor válido para el campo '%2'").arg(text, f.Name()));
}

// The types whose text is cut to the declared size. Memo and Blob are left out, so their text
// keeps its full length.
bool IsCutText(TFieldType t) {
  return t == TFieldType::String || t == TFieldType::FixedChar || t == TFieldType::WideString;
}

}  // namespace

TField::TField(TDataSet* dataSet, const TFieldDef& def) : dataSet_(dataSet), def_(def) {}

QString TField::DisplayLabel() const {
  return def_.DisplayLabel.isEmpty() ? def_.Name : def_.DisplayLabel;
}

int TField::DisplayWidth() const {
  // A width set on the field wins; otherwise a text field takes its declared size, or 20 without
  // one, and other types take 10.
  if (displayWidth_ > 0) return displayWidth_;
  if (IsTextType(def_.DataType)) return def_.Size > 0 ? def_.Size : 20;
  return 10;
}

// Gives the value in the type the field declares. Null and empty stay Null for every type, and a
// value that does not fit raises an error instead of being stored changed, except for text, which
// is cut.
rtl::Variant TField::Coerce(const rtl::Variant& v) const {
  if (v.IsEmptyOrNull()) return rtl::Variant::Null();
  try {
    switch (def_.DataType) {
      case TFieldType::String:
      case TFieldType::FixedChar:
      case TFieldType::WideString:
      case TFieldType::Memo:
      case TFieldType::WideMemo:
      case TFieldType::Blob:
      case TFieldType::Unknown: {
        if (v.IsString()) {
          // Too long a text is shortened without an error: with a size of 3, "abcd" becomes "abc".
          // A size of 0 means no limit.
          if (IsCutText(def_.DataType) && def_.Size > 0 && v.ToString().size() > def_.Size)
            return rtl::Variant(v.ToString().left(def_.Size));
          return v;
        }
        QString s = FormatValue(v);
        if (IsCutText(def_.DataType) && def_.Size > 0 && s.size() > def_.Size)
          s.truncate(def_.Size);
        return rtl::Variant(s);
      }
      case TFieldType::ShortInt:
      case TFieldType::SmallInt:
      case TFieldType::Integer:
      case TFieldType::LargeInt:
      case TFieldType::Word: {
        std::int64_t n;
        if (v.IsString()) {
          // Read as an integer first, because a double cannot hold every integer beyond 2^53
          // exactly. The fallback turns "12.0" into 12 and refuses "12.5".
          if (!rtl::TryStrToInt64(v.ToString().trimmed(), n)) {
            // "12.0" and the like still read as numbers by the variant rules
            const double d = v.ToDouble();
            if (d != static_cast<double>(static_cast<std::int64_t>(d))) RaiseBadValue(*this, v);
            n = static_cast<std::int64_t>(d);
          }
        } else {
          n = v.ToInt64();
        }
        switch (def_.DataType) {
          case TFieldType::ShortInt:
            // The range is checked before narrowing: without it, 200 in a ShortInt field would
            // wrap round to -56 instead of raising.
            if (n < -128 || n > 127) RaiseBadValue(*this, v);
            return rtl::Variant(static_cast<std::int8_t>(n));
          case TFieldType::SmallInt:
            if (n < -32768 || n > 32767) RaiseBadValue(*this, v);
            return rtl::Variant(static_cast<std::int16_t>(n));
          case TFieldType::Word:
            if (n < 0 || n > 65535) RaiseBadValue(*this, v);
            return rtl::Variant(static_cast<std::uint16_t>(n));
          case TFieldType::Integer:
            if (n < INT32_MIN || n > INT32_MAX) RaiseBadValue(*this, v);
            return rtl::Variant(static_cast<std::int32_t>(n));
          default:
            return rtl::Variant(n);
        }
      }
      case TFieldType::Float:
        if (v.Type() == rtl::VarType::Double) return v;
        return rtl::Variant(v.ToDouble());
      case TFieldType::Currency:
        if (v.Type() == rtl::VarType::Currency) return v;
        return rtl::Variant::FromCurrency(v.ToDouble());
      case TFieldType::Date:
        // Only the day is kept, and the Time case below keeps only the time of day, so two values
        // of the same day compare equal in a Date field.
        return rtl::Variant::FromDateTime(rtl::DateOf(v.ToDateTime()));
      case TFieldType::Time:
        return rtl::Variant::FromDateTime(rtl::TimeOf(v.ToDateTime()));
      case TFieldType::DateTime:
        if (v.Type() == rtl::VarType::Date) return v;
        return rtl::Variant::FromDateTime(v.ToDateTime());
      case TFieldType::Boolean:
        // The two words are accepted in any case and with spaces around them; any other text is
        // left to the variant's own rules.
        if (v.IsString()) {
          const QString s = v.ToString().trimmed();
          if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return rtl::Variant(true);
          if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return rtl::Variant(false);
        }
        return rtl::Variant(v.ToBoolean());
    }
  } catch (const rtl::EConvertError&) {
    // Errors of this type, such as those from RaiseBadValue, pass as they are; other rtl
    // exceptions are restated below with the value and the field's name.
    throw;
  } catch (const rtl::Exception&) {
    RaiseBadValue(*this, v);
  }
  return v;
}

QString TField::FormatValue(const rtl::Variant& v) const {
  if (v.IsEmptyOrNull()) return QString();
  switch (v.Type()) {
    case rtl::VarType::String:
      return v.ToString();
    case rtl::VarType::Boolean:
      return v.ToBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case rtl::VarType::Single:
    case rtl::VarType::Double:
    case rtl::VarType::Currency:
      return rtl::FloatToStr(v.ToDouble());
    case rtl::VarType::Date:
      // A variant has a single date type, so the field's declared type decides whether the date,
      // the time or both are written.
      switch (def_.DataType) {
        case TFieldType::Date:
          return rtl::DateToStr(v.ToDateTime());
        case TFieldType::Time:
          return rtl::TimeToStr(v.ToDateTime());
        default:
          return rtl::DateTimeToStr(v.ToDateTime());
      }
    default:
      return v.ToString();
  }
}

QString TField::FormatDisplay(const rtl::Variant& v) const {
  if (v.IsEmptyOrNull()) return QString();
  // The display format applies to dates and numbers only. A text or a boolean that is not numeric
  // falls through to FormatValue, as does everything when no format is set.
  if (!displayFormat_.isEmpty()) {
    if (v.Type() == rtl::VarType::Date) return rtl::FormatDateTime(displayFormat_, v.ToDateTime());
    if (v.IsNumeric()) return rtl::FormatFloat(displayFormat_, v.ToDouble());
  }
  return FormatValue(v);
}

bool TField::IsNull() const { return Value().IsEmptyOrNull(); }

bool TField::ValorNoConvertido(QString* valor) const {
  return dataSet_->NotConverted(*this, valor);
}

rtl::Variant TField::Value() const { return dataSet_->GetFieldValue(*this); }

void TField::SetValue(const rtl::Variant& value) { dataSet_->SetFieldValue(*this, value); }

rtl::Variant TField::OldValue() const { return dataSet_->GetOldFieldValue(*this); }

void TField::Clear() { SetValue(rtl::Variant::Null()); }

QString TField::AsString() const { return FormatValue(Value()); }

// An empty string is kept as a text value in text and blob fields, whereas in the others it
// becomes Null.
void TField::SetAsString(const QString& value) {
  if (IsTextType(def_.DataType) || def_.DataType == TFieldType::Blob) {
    SetValue(rtl::Variant(value));
    return;
  }
  // An empty text clears a non-text field, as the platform's editors did.
  if (value.isEmpty()) {
    Clear();
    return;
  }
  // Parsed here so that unreadable text raises with the field's name before anything reaches the
  // dataset.
  if (IsDateTimeType(def_.DataType)) {
    rtl::TDateTime dt;
    if (!rtl::TryStrToDateTime(value, dt))
      throw rtl::EConvertError(
          QStringLiteral("'%1' no es un valor válido para el campo '%2'").arg(value, def_.Name));
    SetValue(rtl::Variant::FromDateTime(dt));
    return;
  }
  SetValue(rtl::Variant(value));
}

// Null reads as 0, and likewise as 0.0 or false in the getters below, so use IsNull to tell a
// missing value from a real zero.
std::int32_t TField::AsInteger() const {
  const rtl::Variant v = Value();
  return v.IsEmptyOrNull() ? 0 : v.ToInt32();
}
void TField::SetAsInteger(std::int32_t value) { SetValue(rtl::Variant(value)); }

std::int64_t TField::AsLargeInt() const {
  const rtl::Variant v = Value();
  return v.IsEmptyOrNull() ? 0 : v.ToInt64();
}
void TField::SetAsLargeInt(std::int64_t value) { SetValue(rtl::Variant(value)); }

double TField::AsFloat() const {
  const rtl::Variant v = Value();
  return v.IsEmptyOrNull() ? 0.0 : v.ToDouble();
}
void TField::SetAsFloat(double value) { SetValue(rtl::Variant(value)); }

// Reads through a double, while the setter passes a currency variant on to the dataset.
double TField::AsCurrency() const { return AsFloat(); }
void TField::SetAsCurrency(double value) { SetValue(rtl::Variant::FromCurrency(value)); }

rtl::TDateTime TField::AsDateTime() const {
  const rtl::Variant v = Value();
  return v.IsEmptyOrNull() ? 0.0 : v.ToDateTime();
}
void TField::SetAsDateTime(rtl::TDateTime value) { SetValue(rtl::Variant::FromDateTime(value)); }

bool TField::AsBoolean() const {
  const rtl::Variant v = Value();
  return v.IsEmptyOrNull() ? false : v.ToBoolean();
}
void TField::SetAsBoolean(bool value) { SetValue(rtl::Variant(value)); }

QString TField::DisplayText() const { return FormatDisplay(Value()); }

}  // namespace data
