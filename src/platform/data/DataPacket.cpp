/*
 * Turns an XML data packet into field definitions and rows of variants, and writes such
 * definitions and rows back as XML. ParsePacket reads the elements in one forward pass: FIELD
 * elements build the definitions, and each ROW attribute is then converted by ParseValue according
 * to its definition. WritePacket goes the other way through PacketTypeOf and FormatValue, so each
 * pair of functions must agree on type names and text formats. Failures in either direction are
 * raised as rtl::EDatabaseError, and since the result is built in a local object, a failed call
 * returns nothing partial.
 */
#include "platform/data/DataPacket.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>

namespace data::detail {

namespace {

// Being noreturn, it lets callers go straight on after a failed check without a return of their
// own.
[[noreturn]] void Raise(const QString& message) {
  throw rtl::EDatabaseError(QStringLiteral("No se pudo leer el paquete de datos: %1").arg(message));
}

struct TypeName {
  const char* type;
  const char* subtype;  // nullptr: none
};

// Each name given here must be one that FieldTypeOf reads back as the same field type. Types
// without a case are written as plain strings and come back as String.
TypeName PacketTypeOf(TFieldType t) {
  switch (t) {
    case TFieldType::FixedChar:
      return {"string", "FixedChar"};
    case TFieldType::WideString:
      return {"string.uni", nullptr};
    case TFieldType::Memo:
      return {"bin.hex", "Text"};
    case TFieldType::WideMemo:
      return {"bin.hex", "WideText"};
    case TFieldType::Blob:
      return {"bin.hex", "Binary"};
    case TFieldType::ShortInt:
      return {"i1", nullptr};
    case TFieldType::SmallInt:
      return {"i2", nullptr};
    case TFieldType::Integer:
      return {"i4", nullptr};
    case TFieldType::LargeInt:
      return {"i8", nullptr};
    case TFieldType::Word:
      return {"ui2", nullptr};
    case TFieldType::Float:
      return {"r8", nullptr};
    case TFieldType::Currency:
      return {"fixed", nullptr};
    case TFieldType::Date:
      return {"date", nullptr};
    case TFieldType::Time:
      return {"time", nullptr};
    case TFieldType::DateTime:
      return {"dateTime", nullptr};
    case TFieldType::Boolean:
      return {"boolean", nullptr};
    default:
      return {"string", nullptr};
  }
}

// Accepts more names than PacketTypeOf writes, and returns false, leaving out unset, for one it
// does not know. The type is lowered first, so the literals compared here must be in lower case;
// "dateTime" is matched as "datetime".
bool FieldTypeOf(const QString& type, const QString& subtype, TFieldType& out) {
  const QString t = type.toLower();
  if (t == u"string") {
    out = subtype.compare(u"FixedChar", Qt::CaseInsensitive) == 0 ? TFieldType::FixedChar
                                                                  : TFieldType::String;
  } else if (t == u"string.uni") {
    out = TFieldType::WideString;
  } else if (t == u"bin.hex") {
    if (subtype.compare(u"Text", Qt::CaseInsensitive) == 0)
      out = TFieldType::Memo;
    else if (subtype.compare(u"WideText", Qt::CaseInsensitive) == 0)
      out = TFieldType::WideMemo;
    else
      out = TFieldType::Blob;
  } else if (t == u"i1" || t == u"ui1") {
    // An unsigned byte reaches 255, beyond ShortInt's 127, so it takes the next wider type. ui4
    // goes to LargeInt below for the same reason.
    out = t == u"i1" ? TFieldType::ShortInt : TFieldType::SmallInt;
  } else if (t == u"i2") {
    out = TFieldType::SmallInt;
  } else if (t == u"ui2") {
    out = TFieldType::Word;
  } else if (t == u"i4") {
    out = TFieldType::Integer;
  } else if (t == u"i8" || t == u"ui4") {
    out = TFieldType::LargeInt;
  } else if (t == u"r8" || t == u"r4") {
    // A real with the Money subtype becomes Currency, which is written back as "fixed".
    out = subtype.compare(u"Money", Qt::CaseInsensitive) == 0 ? TFieldType::Currency
                                                              : TFieldType::Float;
  } else if (t == u"fixed" || t == u"fixedfmt") {
    out = TFieldType::Currency;
  } else if (t == u"date") {
    out = TFieldType::Date;
  } else if (t == u"time") {
    out = TFieldType::Time;
  } else if (t == u"datetime" || t == u"sqldatetime") {
    out = TFieldType::DateTime;
  } else if (t == u"boolean") {
    out = TFieldType::Boolean;
  } else {
    return false;
  }
  return true;
}

// Checks each character before converting, because toInt alone would also take a sign or
// surrounding spaces, and "+5" must not pass as two digits of a date. An empty text is refused.
bool Digits(QStringView s, int& value) {
  bool ok = false;
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!c.isDigit()) return false;
  value = s.toInt(&ok);
  return ok;
}

// "YYYYMMDD"
bool ParseDate(QStringView s, rtl::TDateTime& out) {
  int y, m, d;
  if (s.size() != 8 || !Digits(s.mid(0, 4), y) || !Digits(s.mid(4, 2), m) ||
      !Digits(s.mid(6, 2), d))
    return false;
  return rtl::TryEncodeDate(y, m, d, out);
}

// "HH:MM:SS" with an optional "sss" of milliseconds right after the seconds
bool ParseTime(QStringView s, rtl::TDateTime& out) {
  int h, n, sec, ms = 0;
  if (s.size() < 8 || s[2] != u':' || s[5] != u':' || !Digits(s.mid(0, 2), h) ||
      !Digits(s.mid(3, 2), n) || !Digits(s.mid(6, 2), sec))
    return false;
  // Whatever follows the seconds is the fraction, with or without a point or comma: "12:30:45250"
  // and "12:30:45.250" both give 250 ms.
  QStringView rest = s.mid(8);
  if (!rest.isEmpty() && (rest[0] == u'.' || rest[0] == u',')) rest = rest.mid(1);
  if (!rest.isEmpty() && (rest.size() > 3 || !Digits(rest, ms))) return false;
  // Short fractions are scaled to milliseconds: ".5" is 500 and ".25" is 250.
  if (rest.size() == 1) ms *= 100;
  if (rest.size() == 2) ms *= 10;
  return rtl::TryEncodeTime(h, n, sec, ms, out);
}

// Converts one attribute text to the variant type of its field. Text that does not fit raises an
// error naming the value and the field; only the short text types are cut instead of refused.
rtl::Variant ParseValue(const TFieldDef& def, const QString& text) {
  // The lambda never returns, but its declared Variant result lets each failed check be written as
  // return bad().
  auto bad = [&]() -> rtl::Variant {
    Raise(QStringLiteral("'%1' no es un valor válido para el campo '%2'").arg(text, def.Name));
  };
  bool ok = false;
  switch (def.DataType) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString: {
      if (def.Size > 0 && text.size() > def.Size) {
        // The cut keeps whole characters: half of a surrogate pair could not be written back.
        const bool splitsPair = text.at(def.Size - 1).isHighSurrogate();
        return rtl::Variant(text.left(splitsPair ? def.Size - 1 : def.Size));
      }
      return rtl::Variant(text);
    }
    case TFieldType::Memo:
    case TFieldType::WideMemo:
    case TFieldType::Blob: {
      // The type is called bin.hex, yet the content is base64. Strict decoding makes a stray
      // character fail rather than be skipped, and a character outside Latin-1 turns into '?',
      // which base64 does not allow either.
      const auto decoded =
          QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return bad();
      const QByteArray& bytes = *decoded;
      if (def.DataType == TFieldType::WideMemo) {
        // UTF-16 takes two bytes per unit, so an odd count cannot be a whole text.
        if (bytes.size() % 2) return bad();
        return rtl::Variant(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                               bytes.size() / 2));
      }
      if (def.DataType == TFieldType::Memo) return rtl::Variant(rtl::DecodeText(bytes));
      return rtl::Variant(QString::fromLatin1(bytes));  // bytes one to one
    }
    case TFieldType::ShortInt:
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LargeInt: {
      // Text that is not a number, or that exceeds 64 bits, fails here. The narrower types are
      // checked next, before the cast: 300 in a ShortInt field is refused, where the cast alone
      // would give 44.
      const qlonglong n = text.trimmed().toLongLong(&ok);
      if (!ok) return bad();
      switch (def.DataType) {
        case TFieldType::ShortInt:
          if (n < -128 || n > 127) return bad();
          return rtl::Variant(static_cast<std::int8_t>(n));
        case TFieldType::SmallInt:
          if (n < -32768 || n > 32767) return bad();
          return rtl::Variant(static_cast<std::int16_t>(n));
        case TFieldType::Word:
          if (n < 0 || n > 65535) return bad();
          return rtl::Variant(static_cast<std::uint16_t>(n));
        case TFieldType::Integer:
          if (n < INT32_MIN || n > INT32_MAX) return bad();
          return rtl::Variant(static_cast<std::int32_t>(n));
        default:
          return rtl::Variant(static_cast<std::int64_t>(n));
      }
    }
    case TFieldType::Float: {
      const double d = text.trimmed().toDouble(&ok);  // always a point in packets
      if (!ok) return bad();
      return rtl::Variant(d);
    }
    case TFieldType::Currency: {
      const double d = text.trimmed().toDouble(&ok);
      if (!ok) return bad();
      // FromCurrency raises a variant error when the amount is too large; it is turned into the
      // packet error so that callers get one exception type and the field's name.
      try {
        return rtl::Variant::FromCurrency(d);
      } catch (const rtl::EVariantError&) {
        return bad();  // beyond the currency's range
      }
    }
    case TFieldType::Date: {
      rtl::TDateTime dt;
      if (!ParseDate(text, dt)) return bad();
      return rtl::Variant::FromDateTime(dt);
    }
    case TFieldType::Time: {
      rtl::TDateTime t;
      if (!ParseTime(text, t)) return bad();
      return rtl::Variant::FromDateTime(t);
    }
    case TFieldType::DateTime: {
      // The time part is optional: without a 'T' the whole text is the date and the time stays 0,
      // midnight.
      rtl::TDateTime date, time = 0;
      const qsizetype tpos = text.indexOf(u'T');
      const QStringView all(text);
      if (!ParseDate(tpos < 0 ? all : all.left(tpos), date)) return bad();
      if (tpos >= 0 && !ParseTime(all.mid(tpos + 1), time)) return bad();
      // Days before 1899-12-30 are negative with a positive time part, as the platform kept them.
      return rtl::Variant::FromDateTime(date < 0 ? date - time : date + time);
    }
    case TFieldType::Boolean:
      if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0) return rtl::Variant(true);
      if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0) return rtl::Variant(false);
      return bad();
    case TFieldType::Unknown:
      break;
  }
  return rtl::Variant(text);
}

QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

// Writes the eight digits that ParseDate expects; the padding keeps each part at its fixed
// position.
QString FormatDate(rtl::TDateTime dt) {
  const rtl::DateParts p = rtl::DecodeDate(dt);
  return Pad(p.year, 4) + Pad(p.month, 2) + Pad(p.day, 2);
}

// Milliseconds follow the seconds with no separator and always take three digits, so 40 ms after
// 08:05:03 is "08:05:03040". ParseTime scales shorter fractions, so the zeros matter.
QString FormatTime(rtl::TDateTime dt) {
  const rtl::TimeParts t = rtl::DecodeTime(dt);
  return Pad(t.hour, 2) + u':' + Pad(t.minute, 2) + u':' + Pad(t.second, 2) + Pad(t.msec, 3);
}

QString FormatDouble(double d) {
  char buf[64];
  // to_chars ignores the locale, so the decimal sign is a point, as ParseValue expects.
  const auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest form that reads back
  return QString::fromLatin1(buf, r.ptr - buf);
}

// Works on the integer of ten-thousandths, so no rounding enters. For -12500 the whole part is 1
// and the fraction 2500, which loses its trailing zeros and gives "-1.25".
QString FormatCurrency(std::int64_t scaled) {
  const bool neg = scaled < 0;
  // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose positive
  // counterpart does not fit in a signed integer.
  const std::uint64_t a =
      neg ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  QString s = QString::number(a / 10000);
  const std::uint64_t frac = a % 10000;
  if (frac) {
    // The fraction is padded to four digits before zeros are removed: 500 must become "0500" and
    // then "05", since "5" would mean ten times as much.
    QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (f.endsWith(u'0')) f.chop(1);
    s += u'.' + f;
  }
  return neg ? u'-' + s : s;
}

// Expects a value that is not null; WritePacket leaves nulls out before calling it.
QString FormatValue(const TFieldDef& def, const rtl::Variant& v) {
  switch (def.DataType) {
    case TFieldType::Memo:
      return QString::fromLatin1(rtl::EncodeText(v.ToString()).toBase64());
    case TFieldType::WideMemo: {
      const QString s = v.ToString();
      return QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2).toBase64());
    }
    case TFieldType::Blob:
      // Mirrors the reading of a blob, where each byte became one Latin-1 character, so the bytes
      // come back unchanged.
      return QString::fromLatin1(v.ToString().toLatin1().toBase64());
    case TFieldType::Float:
      return FormatDouble(v.ToDouble());
    case TFieldType::Currency:
      return FormatCurrency(v.CurrencyScaled());
    case TFieldType::Date:
      return FormatDate(v.ToDateTime());
    case TFieldType::Time:
      return FormatTime(v.ToDateTime());
    case TFieldType::DateTime: {
      const rtl::TDateTime dt = v.ToDateTime();
      // Before day zero the fraction counts away from it, so its sign is dropped: -1.25 is day -1
      // at 0.25, that is 06:00. ParseValue rebuilds -1.25 by subtracting the time from the
      // negative date.
      return FormatDate(dt) + u'T' + FormatTime(std::fabs(dt - std::trunc(dt)));
    }
    case TFieldType::Boolean:
      return v.ToBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
      return v.ToString();
  }
}

// Field names become attribute names of the ROW elements.
bool IsXmlName(const QString& name) {
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool start = c.isLetter() || c == u'_';
    // The first character must be a letter or underscore; digits, '-' and '.' are allowed only
    // after it. "A1" passes and "1A" does not.
    if (i == 0 ? !start : !(start || c.isDigit() || c == u'-' || c == u'.')) return false;
  }
  // XML reserves names that begin with "xml" in any case.
  return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

}  // namespace

// Elements are recognised by name wherever they appear below the root, and those with other names,
// such as METADATA or PARAMS, are passed over. The fields must come before the first row, because
// each row is sized and converted from the definitions known by then.
PacketData ParsePacket(const QByteArray& xml) {
  PacketData data;
  QXmlStreamReader r(xml);
  bool sawRoot = false, sawFields = false;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const auto name = r.name();
    if (!sawRoot) {
      if (name != u"DATAPACKET")
        Raise(QStringLiteral("se esperaba DATAPACKET y se encontró '%1'").arg(name));
      sawRoot = true;
    } else if (name == u"FIELDS") {
      sawFields = true;
    } else if (name == u"FIELD") {
      // The rows already read have a value per field known then: a field defined after
      // them would leave them short.
      if (!data.rows.empty()) Raise(QStringLiteral("un campo definido después de las filas"));
      const auto a = r.attributes();
      const QString fname = a.value(QLatin1String("attrname")).toString();
      if (fname.isEmpty()) Raise(QStringLiteral("un campo sin attrname"));
      const QString type = a.value(QLatin1String("fieldtype")).toString();
      const QString subtype = a.value(QLatin1String("SUBTYPE")).toString();
      TFieldType ft;
      if (!FieldTypeOf(type, subtype, ft))
        Raise(QStringLiteral("tipo '%1' desconocido en el campo '%2'").arg(type, fname));
      // A missing WIDTH leaves 0, which ParseValue takes as no limit.
      int width = 0;
      if (a.hasAttribute(QLatin1String("WIDTH"))) {
        bool ok = false;
        width = a.value(QLatin1String("WIDTH")).toInt(&ok);
        if (!ok || width < 0) Raise(QStringLiteral("WIDTH no válido en el campo '%1'").arg(fname));
      }
      // string.uni counts its width in bytes
      if (ft == TFieldType::WideString) width /= 2;
      // Only sized types keep a width. The WIDTH of 19 that WritePacket gives a currency field is
      // dropped here, for example.
      if (!IsTextType(ft) || ft == TFieldType::Memo || ft == TFieldType::WideMemo) width = 0;
      if (data.defs.IndexOf(fname) >= 0)
        Raise(QStringLiteral("el campo '%1' aparece dos veces").arg(fname));
      data.defs.Add(fname, ft, width,
                    a.value(QLatin1String("required")).compare(u"true", Qt::CaseInsensitive) == 0);
    } else if (name == u"ROW") {
      if (!sawFields) Raise(QStringLiteral("ROW antes de los campos"));
      const auto a = r.attributes();
      // Every row starts as all nulls, one per field, so a field whose attribute is absent reads
      // as null. This matches WritePacket, which writes no attribute for a null.
      std::vector<rtl::Variant> row(static_cast<size_t>(data.defs.Count()), rtl::Variant::Null());
      for (const auto& attr : a) {
        // RowState describes the row and is not a field, so it is skipped rather than reported as
        // unknown.
        if (attr.name() == u"RowState") continue;
        const int i = data.defs.IndexOf(attr.name().toString());
        if (i < 0) Raise(QStringLiteral("valor de un campo desconocido '%1'").arg(attr.name()));
        row[static_cast<size_t>(i)] = ParseValue(data.defs[i], attr.value().toString());
      }
      data.rows.push_back(std::move(row));
    }
  }
  // The loop also ends when the XML is malformed or cut short, so the error is checked before the
  // results are trusted to be complete.
  if (r.hasError())
    Raise(QStringLiteral("%1 en la línea %2, columna %3")
              .arg(r.errorString(), QString::number(r.lineNumber()),
                   QString::number(r.columnNumber())));
  if (!sawRoot) Raise(QStringLiteral("falta DATAPACKET"));
  // A packet without rows is valid and gives an empty dataset, but one without fields is refused.
  if (!sawFields || data.defs.Count() == 0) Raise(QStringLiteral("no hay campos"));
  return data;
}

// Every row must hold at least one value per definition, in the order of defs. Names are checked
// before any output, because each becomes an attribute name; RowState is refused since ParsePacket
// would skip it as if it were not a field.
QByteArray WritePacket(const TFieldDefs& defs, const std::vector<std::vector<rtl::Variant>>& rows) {
  for (const TFieldDef& def : defs.Items())
    if (!IsXmlName(def.Name) || def.Name == u"RowState")
      throw rtl::EDatabaseError(
          QStringLiteral("El nombre de campo '%1' no se puede escribir en un paquete de datos")
              .arg(def.Name));
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument(QStringLiteral("1.0"), true);
  w.writeStartElement(QStringLiteral("DATAPACKET"));
  w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  w.writeStartElement(QStringLiteral("METADATA"));
  w.writeStartElement(QStringLiteral("FIELDS"));
  for (const TFieldDef& def : defs.Items()) {
    const TypeName tn = PacketTypeOf(def.DataType);
    w.writeEmptyElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), def.Name);
    w.writeAttribute(QStringLiteral("fieldtype"), QString::fromLatin1(tn.type));
    if (def.Required) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    if (tn.subtype) w.writeAttribute(QStringLiteral("SUBTYPE"), QString::fromLatin1(tn.subtype));
    // Text widths mirror ParsePacket, which halves the one of string.uni: a WideString of size 20
    // is written as 40 and read as 20 again.
    if (def.DataType == TFieldType::String || def.DataType == TFieldType::FixedChar)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(def.Size));
    else if (def.DataType == TFieldType::WideString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(def.Size * 2));
    else if (def.DataType == TFieldType::Currency) {
      w.writeAttribute(QStringLiteral("DECIMALS"), QStringLiteral("4"));
      w.writeAttribute(QStringLiteral("WIDTH"), QStringLiteral("19"));
    }
  }
  w.writeEndElement();  // FIELDS
  w.writeEmptyElement(QStringLiteral("PARAMS"));
  w.writeEndElement();  // METADATA
  w.writeStartElement(QStringLiteral("ROWDATA"));
  for (const auto& row : rows) {
    w.writeEmptyElement(QStringLiteral("ROW"));
    for (int i = 0; i < defs.Count(); ++i) {
      const rtl::Variant& v = row[static_cast<size_t>(i)];
      // Only null or empty variants are left out. An empty string is still written, as an empty
      // attribute, so a String field keeps the difference between the two.
      if (v.IsEmptyOrNull()) continue;
      w.writeAttribute(defs[i].Name, FormatValue(defs[i], v));
      // A character XML cannot carry (a control character, half a surrogate pair) stops
      // the writer: the packet would be cut short, so it is refused instead.
      if (w.hasError())
        throw rtl::EDatabaseError(
            QStringLiteral(
                "El valor del campo '%1' no se puede escribir en un paquete de datos: contiene "
                "un carácter que XML no admite")
                .arg(defs[i].Name));
    }
  }
  w.writeEndElement();  // ROWDATA
  w.writeEndElement();  // DATAPACKET
  w.writeEndDocument();
  return out;
}

}  // namespace data::detail
