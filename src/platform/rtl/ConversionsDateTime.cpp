// Text to date-time: the date in the order of the locale's short date pattern, an optional
// time after it, or a time alone.

#include "platform/rtl/Conversions.h"

#include "platform/rtl/Exception.h"

#include <QDate>
#include <QStringView>

namespace rtl {

namespace {

enum class Order { DMY, MDY, YMD };

inline bool IsBlank(QChar c) { return c.unicode() <= 32; }
inline bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

void SkipBlanks(QStringView s, qsizetype& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// Up to nine digits, so that the value cannot overflow; `digits` tells how many were read.
bool ScanNumber(QStringView s, qsizetype& i, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (digits == 9) return false;
    value = value * 10 + (s[i].unicode() - u'0');
    ++digits;
    ++i;
  }
  return digits > 0;
}

// The order of day, month and year is that of the first field of the short date pattern.
Order DateOrder(const QString& pattern) {
  QChar quote;
  for (QChar c : pattern) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      continue;
    }
    switch (c.toLower().unicode()) {
      case u'd':
        return Order::DMY;
      case u'm':
        return Order::MDY;
      case u'y':
        return Order::YMD;
      default:
        break;
    }
  }
  return Order::MDY;
}

// Two-digit years fall in the hundred years that end 50 years after the current one.
int WidenYear(int year, int digits) {
  if (digits > 2) return year;
  const int current = QDate::currentDate().year();
  const int century = current - 50;
  year += century / 100 * 100;
  if (year < century) year += 100;
  return year;
}

// A date with the locale's separator; a year written with four digits first is read as
// year-month-day, also with '-' as the separator (the ISO form databases give).
bool ScanDate(QStringView s, qsizetype& i, const FormatSettings& fs, TDateTime& date,
              bool* iso = nullptr) {
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!ScanNumber(s, i, n[0], digits[0])) return false;
  QChar sep = fs.DateSeparator;
  if (digits[0] > 2 && i < s.size() && s[i] == QLatin1Char('-')) {
    sep = QLatin1Char('-');
    if (iso != nullptr) *iso = true;
  }
  if (i >= s.size() || s[i] != sep) return false;
  ++i;
  if (!ScanNumber(s, i, n[1], digits[1])) return false;
  int count = 2;
  if (i < s.size() && s[i] == sep) {
    ++i;
    if (!ScanNumber(s, i, n[2], digits[2])) return false;
    count = 3;
  }
  int year = 0, month = 0, day = 0, yearDigits = 4;
  const Order order = DateOrder(fs.ShortDatePattern);
  if (count == 2) {
    // Day and month of the current year.
    year = QDate::currentDate().year();
    if (order == Order::DMY) {
      day = n[0];
      month = n[1];
    } else {
      month = n[0];
      day = n[1];
    }
  } else if (digits[0] > 2 || order == Order::YMD) {
    year = n[0];
    yearDigits = digits[0];
    month = n[1];
    day = n[2];
  } else if (order == Order::DMY) {
    day = n[0];
    month = n[1];
    year = n[2];
    yearDigits = digits[2];
  } else {
    month = n[0];
    day = n[1];
    year = n[2];
    yearDigits = digits[2];
  }
  year = WidenYear(year, yearDigits);
  return TryEncodeDate(year, month, day, date);
}

// The AM or PM marker at i: the locale's texts, or AM/PM/A/P in any case.
int ScanAmPm(QStringView s, qsizetype& i, const FormatSettings& fs) {
  const QStringView rest = s.mid(i);
  const struct {
    QStringView text;
    int pm;
  } markers[] = {
      {fs.TimeAMString, 0}, {fs.TimePMString, 1}, {u"AM", 0}, {u"PM", 1}, {u"A", 0}, {u"P", 1}};
  for (const auto& m : markers) {
    if (m.text.isEmpty()) continue;
    if (rest.startsWith(m.text, Qt::CaseInsensitive)) {
      i += m.text.size();
      return m.pm;
    }
  }
  return -1;
}

// h:nn[:ss[.zzz]] with the locale's time separator, or an hour with an AM/PM marker; the
// marker may stand before or after the time.
bool ScanTime(QStringView s, qsizetype& i, const FormatSettings& fs, TDateTime& time) {
  int ampm = ScanAmPm(s, i, fs);
  if (ampm >= 0) SkipBlanks(s, i);
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  if (!ScanNumber(s, i, hour, digits)) return false;
  bool separated = false;
  if (i < s.size() && s[i] == fs.TimeSeparator) {
    ++i;
    separated = true;
    if (!ScanNumber(s, i, minute, digits)) return false;
    if (i < s.size() && s[i] == fs.TimeSeparator) {
      ++i;
      if (!ScanNumber(s, i, second, digits)) return false;
      if (i < s.size() && (s[i] == QLatin1Char('.') || s[i] == fs.DecimalSeparator)) {
        ++i;
        // The digits are a fraction of the second; the first three are milliseconds.
        int read = 0;
        while (i < s.size() && IsDigit(s[i])) {
          if (read < 3) msec = msec * 10 + (s[i].unicode() - u'0');
          ++read;
          ++i;
        }
        if (read == 0) return false;
        for (int k = read; k < 3; ++k) msec *= 10;
      }
    }
  }
  if (ampm < 0) {
    const qsizetype before = i;
    SkipBlanks(s, i);
    ampm = ScanAmPm(s, i, fs);
    if (ampm < 0) i = before;
  }
  if (!separated && ampm < 0) return false;
  if (ampm >= 0) {
    if (hour < 1 || hour > 12) return false;
    if (ampm == 1 && hour < 12) hour += 12;
    if (ampm == 0 && hour == 12) hour = 0;
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

TDateTime Combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

QStringView TrimmedView(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return QStringView(text).mid(b, e - b);
}

}  // namespace

bool TryStrToDate(const QString& text, TDateTime& value, const FormatSettings& fs) {
  const QStringView s = TrimmedView(text);
  qsizetype i = 0;
  TDateTime date = 0;
  if (!ScanDate(s, i, fs, date) || i != s.size()) return false;
  value = date;
  return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const FormatSettings& fs) {
  const QStringView s = TrimmedView(text);
  qsizetype i = 0;
  TDateTime time = 0;
  if (!ScanTime(s, i, fs, time) || i != s.size()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const FormatSettings& fs) {
  const QStringView s = TrimmedView(text);
  if (s.isEmpty()) return false;
  qsizetype i = 0;
  TDateTime date = 0;
  bool iso = false;
  if (ScanDate(s, i, fs, date, &iso)) {
    if (i == s.size()) {
      value = date;
      return true;
    }
    // A blank (or the ISO 'T') between the date and the time.
    if (!IsBlank(s[i]) && s[i] != QLatin1Char('T')) return false;
    ++i;
    SkipBlanks(s, i);
    // After an ISO date the time is ISO too, whatever the locale separates times with.
    FormatSettings isoTime;
    const FormatSettings* timeFs = &fs;
    if (iso && (fs.TimeSeparator != QLatin1Char(':') || fs.DecimalSeparator != QLatin1Char('.'))) {
      isoTime.TimeAMString = fs.TimeAMString;
      isoTime.TimePMString = fs.TimePMString;
      timeFs = &isoTime;
    }
    TDateTime time = 0;
    if (!ScanTime(s, i, *timeFs, time) || i != s.size()) return false;
    value = Combine(date, time);
    return true;
  }
  i = 0;
  TDateTime time = 0;
  if (!ScanTime(s, i, fs, time) || i != s.size()) return false;
  value = time;
  return true;
}

TDateTime StrToDate(const QString& text, const FormatSettings& fs) {
  TDateTime d = 0;
  if (!TryStrToDate(text, d, fs))
    throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
  return d;
}

TDateTime StrToTime(const QString& text, const FormatSettings& fs) {
  TDateTime d = 0;
  if (!TryStrToTime(text, d, fs))
    throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
  return d;
}

TDateTime StrToDateTime(const QString& text, const FormatSettings& fs) {
  TDateTime d = 0;
  if (!TryStrToDateTime(text, d, fs))
    throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
  return d;
}

}  // namespace rtl
