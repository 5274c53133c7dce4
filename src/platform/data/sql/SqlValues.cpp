/*
 * Converts values and column types between the dataset's variants and the SQL drivers, in both
 * directions. Parameters go out through ToDriverValue, which checks a variant against its declared
 * field type and raises EConvertError when it does not fit. For results, FieldDefFromDriver,
 * PostgresFieldDef or SqliteFieldDef first settle the type of a column, and that type then steers
 * how FromDriverValue reads its cells, so the types must be known before the first row. Dates held
 * as text share one layout: what IsoDateTime writes, ParseIsoDateTime reads back to the
 * millisecond. Nothing is kept between calls.
 */
#include "platform/data/sql/SqlValues.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace sql {

using data::TFieldType;

namespace {

// Date and time parts of a value, the time rounded to the millisecond (a time that rounds
// up to midnight belongs to the next day).
void Split(rtl::TDateTime v, rtl::DateParts& d, rtl::TimeParts& t) {
  const rtl::TDateTime day = rtl::DateOf(v);
  t = rtl::DecodeTime(v);
  // An all-zero time has two sources: a true midnight, whose fraction is 0, and a time so late
  // that it rounded up. The fraction tells them apart: 0.9999999999 of a day lies some 9
  // microseconds before midnight, decodes as 00:00:00.000 and is above 0.5, so the date moves on
  // by one. Without this the value would land almost a full day too early.
  if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0 && rtl::TimeOf(v) > 0.5)
    d = rtl::DecodeDate(day + 1);
  else
    d = rtl::DecodeDate(day);
}

// The width is a minimum: 7 at width 2 gives "07", while a number with more digits than the width
// is written whole, not cut.
QString Pad(int v, int width) { return QString::number(v).rightJustified(width, u'0'); }

QString IsoTime(const rtl::TimeParts& t) {
  QString s = Pad(t.hour, 2) + u':' + Pad(t.minute, 2) + u':' + Pad(t.second, 2);
  // Milliseconds appear only when there are some, always as three digits: 40 ms gives
  // "09:05:07.040", none gives "09:05:07". ParseTimeT accepts both forms.
  if (t.msec != 0) s += u'.' + Pad(t.msec, 3);
  return s;
}

QDateTime ToQDateTime(rtl::TDateTime v) {
  rtl::DateParts d;
  rtl::TimeParts t;
  Split(v, d, t);
  return QDateTime(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.msec));
}

// Takes the date and time as the QDateTime shows them, with no conversion between zones, so the
// wall clock is what reaches the dataset.
rtl::TDateTime FromQDateTime(const QDateTime& dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  return rtl::EncodeDate(d.year(), d.month(), d.day()) +
         rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// The two overloads let the parsers below run unchanged over UTF-16 text and over raw bytes. The
// cast through unsigned char keeps a byte above 0x7F from being sign-extended where char is
// signed.
inline char16_t Unit(QChar c) { return c.unicode(); }
inline char16_t Unit(char c) { return static_cast<unsigned char>(c); }

// Reads exactly `count` decimal digits. The length is checked before any character is read, so
// callers may pass a position near or past the end; `out` is written only on success.
template <typename Str>
bool Digits(const Str& s, qsizetype at, int count, int& out) {
  if (at + count > s.size()) return false;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    const char16_t c = Unit(s[at + i]);
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  out = v;
  return true;
}

template <typename Str>
char16_t At(const Str& s, qsizetype i) {
  return Unit(s[i]);
}

// "HH:MM[:SS[.fff]]" from position at; the position after it in `end`.
template <typename Str>
bool ParseTimeT(const Str& s, qsizetype at, rtl::TDateTime& time, qsizetype& end) {
  int h = 0, n = 0, sec = 0, ms = 0;
  // Hour and minute need two digits each, so "9:30" is refused. The length test stands before the
  // colon test because At does no bounds check of its own.
  if (!Digits(s, at, 2, h) || at + 2 >= s.size() || At(s, at + 2) != u':' ||
      !Digits(s, at + 3, 2, n))
    return false;
  qsizetype i = at + 5;
  if (i < s.size() && At(s, i) == u':') {
    if (!Digits(s, i + 1, 2, sec)) return false;
    i += 3;
    if (i < s.size() && (At(s, i) == u'.' || At(s, i) == u',')) {
      ++i;
      int scale = 100;
      // Each digit is worth a tenth of the one before: ".25" gives 200 + 50 = 250 ms. After three
      // digits the scale has reached 0, so further digits are consumed but add nothing, and
      // ".1239" gives 123 ms, cut rather than rounded.
      while (i < s.size() && At(s, i) >= u'0' && At(s, i) <= u'9') {
        ms += (At(s, i) - u'0') * scale;
        scale /= 10;
        ++i;
      }
    }
  }
  // The caller decides whether text left after `end` is acceptable. The range of the parts, such
  // as an hour of 25, is left to TryEncodeTime.
  end = i;
  return rtl::TryEncodeTime(h, n, sec, ms, time);
}

bool ParseTime(QStringView s, qsizetype at, rtl::TDateTime& time, qsizetype& end) {
  return ParseTimeT(s, at, time, end);
}

// Accepts "YYYY-MM-DD" alone or followed by a space or "T" and a time. `value` is assigned only
// once the whole text has been accepted, so a failed parse leaves the caller's value as it was.
template <typename Str>
bool ParseIsoT(const Str& s, rtl::TDateTime& value) {
  int y = 0, m = 0, d = 0;
  if (s.size() < 10 || !Digits(s, 0, 4, y) || At(s, 4) != u'-' || !Digits(s, 5, 2, m) ||
      At(s, 7) != u'-' || !Digits(s, 8, 2, d))
    return false;
  rtl::TDateTime date;
  if (!rtl::TryEncodeDate(y, m, d, date)) return false;
  if (s.size() == 10) {
    value = date;
    return true;
  }
  if (At(s, 10) != u' ' && At(s, 10) != u'T') return false;
  rtl::TDateTime time;
  qsizetype end = 0;
  if (!ParseTimeT(s, 11, time, end)) return false;
  // A zone suffix ("Z", "+05") says nothing about the wall clock the row was written in.
  if (end < s.size() && At(s, end) != u'Z' && At(s, end) != u'+' && At(s, end) != u'-' &&
      At(s, end) != u' ')
    return false;
  value = date + time;
  return true;
}

// Builds the error shared by the outgoing conversions: `kind` and `what` say which value it was,
// followed by the value and the type it should have had. The strings go to a single arg call, so a
// "%1" inside the value is not taken for a placeholder.
[[noreturn]] void BadValue(const rtl::Variant& value, TFieldType type, const QString& what,
                           const char* kind) {
  QString shown;
  try {
    shown = value.ToString();
  } catch (const rtl::Exception&) {
    // Turning the value into text can itself raise, and that must not replace the error being
    // reported, so the name of the variant's type stands in for it.
    shown = rtl::Variant::TypeName(value.Type());
  }
  throw rtl::EConvertError(QStringLiteral("%1 '%2': '%3' no es un valor %4 válido")
                               .arg(QLatin1String(kind), what, shown, data::FieldTypeName(type)));
}

QVariant IntegerValue(const rtl::Variant& v, TFieldType type, const QString& what,
                      const char* kind) {
  std::int64_t n = 0;
  if (v.IsFloat()) {
    const double d = v.ToDouble();
    // A float passes only when it is whole: 2.0 becomes 2, while 2.5 is refused instead of being
    // rounded. The magnitude is tested before the cast because casting a double outside the 64-bit
    // range is undefined; 9.2e18 lies just below 2^63.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
      BadValue(v, type, what, kind);
    n = static_cast<std::int64_t>(d);
  } else {
    n = v.ToInt64();
  }
  // The 32-bit limits serve Integer, and the narrower types replace them. LargeInt returns from
  // the switch because its value already has its full width; 40000 is therefore refused for
  // SmallInt and accepted for Word.
  std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  switch (type) {
    case TFieldType::ShortInt:
      lo = -128;
      hi = 127;
      break;
    case TFieldType::SmallInt:
      lo = -32768;
      hi = 32767;
      break;
    case TFieldType::Word:
      lo = 0;
      hi = 65535;
      break;
    case TFieldType::LargeInt:
      return QVariant(static_cast<qlonglong>(n));
    default:
      break;
  }
  if (n < lo || n > hi) BadValue(v, type, what, kind);
  return QVariant(static_cast<int>(n));
}

// The type given to a null parameter. For integers, floats, booleans and blobs it matches the type
// a non-null value gets in ToDriverValue, so the parameter keeps its type from run to run. Dates
// and times take the default, a null string.
QMetaType MetaTypeFor(TFieldType type) {
  switch (type) {
    case TFieldType::ShortInt:
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
      return QMetaType(QMetaType::Int);
    case TFieldType::LargeInt:
      return QMetaType(QMetaType::LongLong);
    case TFieldType::Float:
    case TFieldType::Currency:
      return QMetaType(QMetaType::Double);
    case TFieldType::Boolean:
      return QMetaType(QMetaType::Bool);
    case TFieldType::Blob:
      return QMetaType(QMetaType::QByteArray);
    default:
      return QMetaType(QMetaType::QString);
  }
}

}  // namespace

// The fixed widths make these texts compare in date order for four-digit years, also when the
// milliseconds are left out: "10:00:00" sorts before "10:00:00.500".
QString IsoDateTime(rtl::TDateTime value) {
  rtl::DateParts d;
  rtl::TimeParts t;
  Split(value, d, t);
  return Pad(d.year, 4) + u'-' + Pad(d.month, 2) + u'-' + Pad(d.day, 2) + u' ' + IsoTime(t);
}

bool ParseIsoDateTime(QStringView text, rtl::TDateTime& value) { return ParseIsoT(text, value); }

bool ParseIsoDateTime(QByteArrayView text, rtl::TDateTime& value) { return ParseIsoT(text, value); }

// Where the time ends is not reported, and text after it is not looked at: "10:30:00+02" reads as
// 10:30.
bool ParseIsoTime(QByteArrayView text, rtl::TDateTime& value) {
  qsizetype end = 0;
  return ParseTimeT(text, 0, value, end);
}

// Nulls leave first as typed nulls and arrays are refused, so the switch deals only with single
// values. `dates` matters just for date and time types: it chooses between Qt's own date classes
// and ISO text.
QVariant ToDriverValue(const rtl::Variant& v, TFieldType type, DateBinding dates,
                       const QString& what, const char* kind) {
  if (v.IsEmptyOrNull()) return QVariant(MetaTypeFor(type));
  if (v.IsArray()) BadValue(v, type, what, kind);
  try {
    switch (type) {
      case TFieldType::Unknown:
        // With no declared type, the variant's own type decides. A date goes through this function
        // again as DateTime, so that it follows the same binding rule as a declared one.
        switch (v.Type()) {
          case rtl::VarType::String:
            return QVariant(v.ToString());
          case rtl::VarType::LongWord:
          case rtl::VarType::Int64:
          case rtl::VarType::UInt64:
            return QVariant(static_cast<qlonglong>(v.ToInt64()));
          case rtl::VarType::Single:
          case rtl::VarType::Double:
          case rtl::VarType::Currency:
            return QVariant(v.ToDouble());
          case rtl::VarType::Date:
            return ToDriverValue(v, TFieldType::DateTime, dates, what, kind);
          case rtl::VarType::Boolean:
            return QVariant(v.ToBoolean());
          default:
            return QVariant(static_cast<int>(v.ToInt32()));
        }
      case TFieldType::String:
      case TFieldType::FixedChar:
      case TFieldType::WideString:
      case TFieldType::Memo:
      case TFieldType::WideMemo:
        return QVariant(v.ToString());
      case TFieldType::ShortInt:
      case TFieldType::SmallInt:
      case TFieldType::Integer:
      case TFieldType::LargeInt:
      case TFieldType::Word:
        return IntegerValue(v, type, what, kind);
      case TFieldType::Float:
      case TFieldType::Currency: {
        const double d = v.ToDouble();
        if (!std::isfinite(d)) BadValue(v, type, what, kind);
        return QVariant(d);
      }
      case TFieldType::Date:
      case TFieldType::DateTime: {
        rtl::TDateTime dt = v.ToDateTime();
        // A Date parameter loses its time of day before it is bound, yet as text it is still
        // written with "00:00:00", in the same layout as a DateTime.
        if (type == TFieldType::Date) dt = rtl::DateOf(dt);
        if (dates == DateBinding::QtDateTime) return QVariant(ToQDateTime(dt));
        return QVariant(IsoDateTime(dt));
      }
      case TFieldType::Time: {
        // Only the fraction of the day is kept. A time that rounds up to midnight comes out as
        // 00:00:00 under both bindings, since the extra day is dropped.
        const rtl::TDateTime t = rtl::TimeOf(v.ToDateTime());
        if (dates == DateBinding::QtDateTime) return QVariant(ToQDateTime(t).time());
        return QVariant(IsoTime(rtl::DecodeTime(t)));
      }
      case TFieldType::Boolean:
        return QVariant(v.ToBoolean());
      case TFieldType::Blob:
        // Blobs live in the dataset as text with one character per byte, and Latin-1 turns each
        // character back into its byte. The text must hold no character above U+00FF, which has no
        // byte to go to; FromDriverValue makes the opposite step.
        return QVariant(v.ToString().toLatin1());
    }
  } catch (const rtl::EConvertError&) {
    // Errors that BadValue raised inside the try pass on unchanged, as do conversion errors from
    // the variant. Other rtl exceptions are turned by the next handler into an error that names
    // the parameter.
    throw;
  } catch (const rtl::Exception&) {
    BadValue(v, type, what, kind);
  }
  BadValue(v, type, what, kind);
}

namespace {

// Declared SQLite type: the leading words upper-cased and the numbers in parentheses.
TFieldType FromDeclType(const QString& decl, int& size) {
  // "varchar(30)" becomes base "VARCHAR" with size 30. For "NUMERIC(10,2)" the first number, 10,
  // is read too, but it is a precision and not a length, so the size is reset once the character
  // types have been tried.
  QString base = decl.trimmed().toUpper();
  size = 0;
  const qsizetype open = base.indexOf(u'(');
  if (open >= 0) {
    const qsizetype close = base.indexOf(u')', open);
    const QString inner = base.mid(open + 1, close < 0 ? -1 : close - open - 1);
    size = inner.section(u',', 0, 0).trimmed().toInt();
    base = base.left(open).trimmed();
  }
  if (base.startsWith(QLatin1String("VARCHAR")) || base.startsWith(QLatin1String("NVARCHAR")) ||
      base == QLatin1String("VARCHAR2") || base.startsWith(QLatin1String("CHARACTER VARYING")))
    return TFieldType::String;
  if (base == QLatin1String("CHAR") || base == QLatin1String("NCHAR") ||
      base == QLatin1String("CHARACTER"))
    return TFieldType::FixedChar;
  if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB") ||
      base == QLatin1String("MEMO")) {
    size = 0;
    return TFieldType::Memo;
  }
  size = 0;
  if (base == QLatin1String("SMALLINT") || base == QLatin1String("TINYINT") ||
      base == QLatin1String("INT2"))
    return TFieldType::SmallInt;
  if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
      base == QLatin1String("INT4") || base == QLatin1String("MEDIUMINT"))
    return TFieldType::Integer;
  if (base == QLatin1String("BIGINT") || base == QLatin1String("INT8")) return TFieldType::LargeInt;
  if (base.startsWith(QLatin1String("DOUBLE")) || base == QLatin1String("REAL") ||
      base == QLatin1String("FLOAT") || base == QLatin1String("NUMERIC") ||
      base == QLatin1String("DECIMAL") || base == QLatin1String("NUMBER"))
    return TFieldType::Float;
  if (base == QLatin1String("MONEY") || base == QLatin1String("CURRENCY"))
    return TFieldType::Currency;
  // The prefix test also takes longer forms such as "TIMESTAMP WITH TIME ZONE". DATE maps to
  // DateTime and not to Date, so a time of day stored in such a column is kept when it is read.
  if (base.startsWith(QLatin1String("TIMESTAMP")) || base == QLatin1String("DATETIME") ||
      base == QLatin1String("DATE"))
    return TFieldType::DateTime;
  if (base == QLatin1String("TIME")) return TFieldType::Time;
  if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL")) return TFieldType::Boolean;
  if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA")) return TFieldType::Blob;
  // Unknown is no error here: the callers then choose a type from what the driver or SQLite
  // reports about the value.
  return TFieldType::Unknown;
}

// The last resort for a column's type: it never answers Unknown, as whatever is not listed becomes
// String. Unsigned 32-bit values count as Integer, and FromDriverValue widens those that do not
// fit.
TFieldType FromMetaType(int id) {
  switch (id) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
      return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return TFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
      return TFieldType::Float;
    case QMetaType::Bool:
      return TFieldType::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
      return TFieldType::DateTime;
    case QMetaType::QTime:
      return TFieldType::Time;
    case QMetaType::QByteArray:
      return TFieldType::Blob;
    default:
      return TFieldType::String;
  }
}

// `size` comes in holding the reported length and is kept for the character types with a limit.
// The caller clears it only for non-text types, so unlimited text has to reset it here.
TFieldType FromPostgresOid(int oid, int& size) {
  switch (oid) {
    case 16:
      return TFieldType::Boolean;
    case 17:
      return TFieldType::Blob;
    case 20:
      return TFieldType::LargeInt;
    case 21:
      return TFieldType::SmallInt;
    case 23:
    case 26:
      return TFieldType::Integer;
    case 25:
      size = 0;
      return TFieldType::Memo;
    case 1042:
      return TFieldType::FixedChar;
    case 1043:
      return TFieldType::String;
    case 700:
    case 701:
    case 1700:
      size = 0;
      return TFieldType::Float;
    case 790:
      size = 0;
      return TFieldType::Currency;
    case 1082:
    case 1114:
    case 1184:
      size = 0;
      return TFieldType::DateTime;
    case 1083:
    case 1266:
      size = 0;
      return TFieldType::Time;
    default:
      return TFieldType::Unknown;
  }
}

// `size` works as in FromPostgresOid: the length stays for the plain character types and is reset
// for the others. On Unknown it is left alone, because the fallback in FieldDefFromDriver may
// still settle on String and use it.
TFieldType FromOdbcType(int sqlType, int& size) {
  switch (sqlType) {
    case 12:  // SQL_VARCHAR
    case -9:  // SQL_WVARCHAR
      return TFieldType::String;
    case 1:   // SQL_CHAR
    case -8:  // SQL_WCHAR
      return TFieldType::FixedChar;
    case -1:   // SQL_LONGVARCHAR
    case -10:  // SQL_WLONGVARCHAR
      size = 0;
      return TFieldType::Memo;
    case 5:   // SQL_SMALLINT
    case -6:  // SQL_TINYINT
      size = 0;
      return TFieldType::SmallInt;
    case 4:
      size = 0;
      return TFieldType::Integer;
    case -5:
      size = 0;
      return TFieldType::LargeInt;
    case 2:  // SQL_NUMERIC
    case 3:  // SQL_DECIMAL
    case 6:  // SQL_FLOAT
    case 7:  // SQL_REAL
    case 8:  // SQL_DOUBLE
      size = 0;
      return TFieldType::Float;
    case 9:   // SQL_DATE
    case 11:  // SQL_TIMESTAMP
    case 91:  // SQL_TYPE_DATE
    case 93:  // SQL_TYPE_TIMESTAMP
      size = 0;
      return TFieldType::DateTime;
    case 10:
    case 92:
      size = 0;
      return TFieldType::Time;
    case -7:
      size = 0;
      return TFieldType::Boolean;
    case -2:
    case -3:
    case -4:
      size = 0;
      return TFieldType::Blob;
    default:
      return TFieldType::Unknown;
  }
}

}  // namespace

data::TFieldDef FieldDefFromDriver(const QSqlField& field, ColumnTypes source,
                                   const QString& sqliteDeclType) {
  QString name = field.name();
  int size = 0;
  TFieldType type = TFieldType::Unknown;
  if (source == ColumnTypes::SqliteDeclared) {
    if (!sqliteDeclType.isEmpty()) type = FromDeclType(sqliteDeclType, size);
  } else if (source == ColumnTypes::PostgresOid) {
    const data::TFieldDef def = PostgresFieldDef(name, field.typeID(), field.length());
    // An oid that is not in the table still yields a usable name and length, so these are taken
    // over and only the type is looked for again below.
    if (def.DataType != TFieldType::Unknown) return def;
    name = def.Name;
    size = def.Size;
  } else {
    size = field.length() > 0 ? field.length() : 0;
    type = FromOdbcType(field.typeID(), size);
  }
  if (type == TFieldType::Unknown) {
    type = FromMetaType(field.metaType().id());
    // An SQLite expression's integers are 64-bit (COUNT, MAX of a key).
    if (type == TFieldType::Integer && source == ColumnTypes::SqliteDeclared)
      type = TFieldType::LargeInt;
    // The length described a type that was not recognised, so it is kept only when the column ends
    // up as String.
    if (type != TFieldType::String) size = 0;
  }
  if (!data::IsTextType(type)) size = 0;
  return data::TFieldDef(name, type, size, false);
}

// The result's type may be Unknown, and callers must handle that, as FieldDefFromDriver does. Only
// a name entirely in lower case is changed: "orderid" becomes "ORDERID", while a quoted "OrderId"
// stays as written.
data::TFieldDef PostgresFieldDef(const QString& columnName, int oid, int length) {
  QString name = columnName;
  // PostgreSQL folds unquoted names to lower case; the suite names its columns in upper
  // case, as the other servers give them back.
  if (name == name.toLower()) name = name.toUpper();
  int size = length > 0 ? length : 0;
  const TFieldType type = FromPostgresOid(oid, size);
  if (type != TFieldType::Unknown && !data::IsTextType(type)) size = 0;
  return data::TFieldDef(name, type, size, false);
}

// The declared type wins; `storage`, SQLite's code for how a value is stored, counts only when
// there is no declaration or it is not recognised. An expression such as COUNT(*) has no declared
// type, so integer storage makes it LargeInt.
data::TFieldDef SqliteFieldDef(const QString& name, const QString& declType, int storage) {
  int size = 0;
  TFieldType type = declType.isEmpty() ? TFieldType::Unknown : FromDeclType(declType, size);
  if (type == TFieldType::Unknown) {
    size = 0;
    switch (storage) {
      case 1:
        type = TFieldType::LargeInt;
        break;  // SQLITE_INTEGER
      case 2:
        type = TFieldType::Float;
        break;  // SQLITE_FLOAT
      case 4:
        type = TFieldType::Blob;
        break;  // SQLITE_BLOB
      default:
        type = TFieldType::String;
        break;
    }
  }
  if (!data::IsTextType(type)) size = 0;
  return data::TFieldDef(name, type, size, false);
}

rtl::Variant FromDriverValue(const QVariant& value, TFieldType type) {
  if (value.isNull()) return rtl::Variant::Null();
  const int id = value.metaType().id();
  switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
    case TFieldType::Memo:
    case TFieldType::WideMemo:
      return rtl::Variant(value.toString());
    case TFieldType::ShortInt:
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Word: {
      // A cell may hold something other than its column's type, as SQLite allows. Text and doubles
      // keep their own form here, because toLongLong would turn unreadable text into 0 and lose
      // the fraction of 2.5.
      if (id == QMetaType::QString) return rtl::Variant(value.toString());
      if (id == QMetaType::Double) return rtl::Variant(value.toDouble());
      const qlonglong n = value.toLongLong();
      // A value takes the variant width of its column when it fits and a wider one when it does
      // not: 40000 in a SmallInt column becomes 32-bit, and 3000000000 in an Integer column
      // 64-bit. LargeInt stays 64-bit whatever the value.
      if (type == TFieldType::SmallInt && n >= -32768 && n <= 32767)
        return rtl::Variant(static_cast<std::int16_t>(n));
      if (type != TFieldType::LargeInt && n >= std::numeric_limits<std::int32_t>::min() &&
          n <= std::numeric_limits<std::int32_t>::max())
        return rtl::Variant(static_cast<std::int32_t>(n));
      return rtl::Variant(static_cast<std::int64_t>(n));
    }
    case TFieldType::Float:
    case TFieldType::Currency:
      if (id == QMetaType::QString) return rtl::Variant(value.toString());
      return rtl::Variant(value.toDouble());
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Time: {
      rtl::TDateTime dt = 0;
      if (id == QMetaType::QString) {
        const QString s = value.toString();
        if (type == TFieldType::Time) {
          qsizetype end = 0;
          // A time column may hold a full date and time. "2024-05-01 10:30:00" fails as a time,
          // since its third character is no colon, and is then read as a date-time, whose date
          // part is dropped below.
          if (!ParseTime(s, 0, dt, end) && !ParseIsoDateTime(s, dt))
            throw rtl::EConvertError(QStringLiteral("'%1' no es una hora válida").arg(s));
        } else if (!ParseIsoDateTime(s, dt)) {
          throw rtl::EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(s));
        }
      } else if (id == QMetaType::QDateTime) {
        dt = FromQDateTime(value.toDateTime());
      } else if (id == QMetaType::QDate) {
        const QDate d = value.toDate();
        dt = rtl::EncodeDate(d.year(), d.month(), d.day());
      } else if (id == QMetaType::QTime) {
        const QTime t = value.toTime();
        dt = rtl::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
      } else {
        // Any other type is taken as a number in TDateTime's own form, days with the time as the
        // fraction, so x.5 means noon.
        dt = value.toDouble();
      }
      if (type == TFieldType::Date) dt = rtl::DateOf(dt);
      if (type == TFieldType::Time) dt = rtl::TimeOf(dt);
      return rtl::Variant::FromDateTime(dt);
    }
    case TFieldType::Boolean:
      if (id == QMetaType::QString) return rtl::Variant(value.toString());
      return rtl::Variant(value.toBool());
    case TFieldType::Blob:
      if (id == QMetaType::QByteArray)
        return rtl::Variant(QString::fromLatin1(value.toByteArray()));
      return rtl::Variant(value.toString());
    case TFieldType::Unknown:
      break;
  }
  // Reached only for a column of Unknown type: the driver's own type then decides, and types not
  // listed are carried as text.
  switch (id) {
    case QMetaType::Int:
      return rtl::Variant(static_cast<std::int32_t>(value.toInt()));
    case QMetaType::LongLong:
      return rtl::Variant(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
      return rtl::Variant(value.toDouble());
    case QMetaType::Bool:
      return rtl::Variant(value.toBool());
    default:
      return rtl::Variant(value.toString());
  }
}

// The query must stand on a row, and `row` must already have an entry for each type. An empty
// `notRead` lets a conversion error end the read; otherwise it needs as many entries as there are
// columns, and a cell that cannot be converted becomes null with its text kept there.
void FromDriverRow(const QSqlQuery& query, const std::vector<TFieldType>& types,
                   std::vector<rtl::Variant>& row, std::vector<QString>& notRead) {
  const int n = static_cast<int>(types.size());
  if (notRead.empty()) {
    for (int i = 0; i < n; ++i) row[i] = FromDriverValue(query.value(i), types[i]);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const QVariant value = query.value(i);
    // Entries are reused from row to row, so the previous row's text has to go first. A null
    // string marks a cell that was read, which is why a failed cell never stores one.
    notRead[i] = QString();
    try {
      row[i] = FromDriverValue(value, types[i]);
    } catch (const rtl::EConvertError&) {
      const QString text = value.toString();
      notRead[i] = text.isNull() ? QStringLiteral("") : text;
      row[i] = rtl::Variant::Null();
    }
  }
}

}  // namespace sql
