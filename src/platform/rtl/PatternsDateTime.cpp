// Date-time patterns (FormatDateTime).

#include "platform/rtl/DateTimeInternal.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/PatternsInternal.h"

#include <vector>

namespace rtl {

namespace {

// The kinds of item that Parse produces and Render writes; a new kind needs a case in both.
enum class Tok {
  Literal,
  Day,         // d, dd
  DayName,     // ddd (short), dddd (long)
  ShortDate,   // ddddd
  LongDate,    // dddddd
  Month,       // m, mm
  MonthName,   // mmm, mmmm
  Year,        // yy, yyyy
  Hour,        // h, hh
  Minute,      // n, nn, and m right after h
  Second,      // s, ss
  Msec,        // z, zzz
  ShortTime,   // t
  LongTime,    // tt
  AmPmChars,   // am/pm or a/p: the pattern's own letters
  AmPmLocale,  // ampm: the locale's texts
  DateSep,
  TimeSep,
  DateTime,  // c
};

// For names, width 1 is the short form and 2 the long one. For Msec, 2 stands for the three-digit
// form.
struct Item {
  Tok tok = Tok::Literal;
  int width = 1;  // 1 or 2 (digits / short-long), 4 for yyyy
  QString text;   // Literal; AmPmChars: "am" + "pm" halves
};

// twelveHour holds for the whole pattern, because the marker usually follows the hour it affects:
// in "h:nn ampm" the hour is rendered first. A nested locale pattern has its own flag, so a marker
// inside it does not change the hours of the pattern around it.
struct ParsedDateTime {
  std::vector<Item> items;
  bool twelveHour = false;
};

// Counts without regard to case, so "Mm" is a run of two; i must be inside the pattern.
int CountRun(const QChar* p, qsizetype n, qsizetype i) {
  const char16_t c = p[i].toUpper().unicode();
  int count = 1;
  while (i + count < n && p[i + count].toUpper().unicode() == c) ++count;
  return count;
}

// Only the pattern's side is lowered, so `word` must be given in lower case.
bool StartsWithText(const QChar* p, qsizetype n, qsizetype i, const char* word) {
  for (qsizetype k = 0; word[k] != '\0'; ++k) {
    if (i + k >= n) return false;
    if (p[i + k].toLower().unicode() != static_cast<char16_t>(word[k])) return false;
  }
  return true;
}

// Splits a pattern into items. Plain characters and quoted text collect in `pending`, and each
// field flushes them first, which keeps the order and makes one Literal of neighbouring text.
// Nothing is rejected: what is not a field is copied as it stands.
ParsedDateTime Parse(const QString& pattern) {
  ParsedDateTime parsed;
  const QChar* p = pattern.constData();
  const qsizetype n = pattern.size();
  char16_t lastLetter = 0;
  QString pending;
  auto flush = [&] {
    if (pending.isEmpty()) return;
    parsed.items.push_back({Tok::Literal, 1, pending});
    pending.clear();
  };
  auto push = [&](Tok tok, int width, QString text = {}) {
    flush();
    parsed.items.push_back({tok, width, std::move(text)});
  };
  qsizetype i = 0;
  while (i < n) {
    const char16_t raw = p[i].unicode();
    const char16_t c = p[i].toUpper().unicode();
    if (c >= 'A' && c <= 'Z') {
      // "m" straight after an hour (letters only count) stands for minutes.
      const char16_t token = (c == 'M' && lastLetter == 'H') ? 'N' : c;
      // Remembers the meaning, not the letter, so only the first m field after an hour is minutes.
      // In "hh:mm dd/mm" the first "mm" follows H and becomes N; the last follows D and stays a
      // month. Separators and quoted text leave lastLetter alone.
      lastLetter = token;
      switch (token) {
        case 'D': {
          const int count = CountRun(p, n, i);
          i += count;
          // By run length: "d" and "dd" are the day number, "ddd" and "dddd" its short and long
          // name, five the short date, six or more the long date.
          if (count <= 2)
            push(Tok::Day, count);
          else if (count <= 4)
            push(Tok::DayName, count - 2);
          else if (count == 5)
            push(Tok::ShortDate, 1);
          else
            push(Tok::LongDate, 1);
          continue;
        }
        case 'M': {
          const int count = CountRun(p, n, i);
          i += count;
          if (count <= 2)
            push(Tok::Month, count);
          else
            push(Tok::MonthName, count == 3 ? 1 : 2);
          continue;
        }
        case 'N': {
          const int count = CountRun(p, n, i);
          i += count;
          push(Tok::Minute, count == 1 ? 1 : 2);
          continue;
        }
        case 'Y': {
          const int count = CountRun(p, n, i);
          i += count;
          // "y" counts as "yy", and three or more as "yyyy".
          push(Tok::Year, count <= 2 ? 2 : 4);
          continue;
        }
        case 'H':
        case 'S':
        case 'Z': {
          const int count = CountRun(p, n, i);
          i += count;
          const Tok tok = token == 'H' ? Tok::Hour : token == 'S' ? Tok::Second : Tok::Msec;
          push(tok, count == 1 ? 1 : 2);
          continue;
        }
        case 'T': {
          const int count = CountRun(p, n, i);
          i += count;
          push(count == 1 ? Tok::ShortTime : Tok::LongTime, 1);
          continue;
        }
        case 'C':
          ++i;
          push(Tok::DateTime, 1);
          continue;
        case 'A':
          if (StartsWithText(p, n, i, "am/pm")) {
            // Keeps the pattern's own spelling without the slash: "AM/PM" is stored as "AMPM",
            // which Render cuts in half again.
            push(Tok::AmPmChars, 2, QString(p + i, 2) + QString(p + i + 3, 2));
            parsed.twelveHour = true;
            i += 5;
          } else if (StartsWithText(p, n, i, "a/p")) {
            push(Tok::AmPmChars, 1, QString(p + i, 1) + QString(p + i + 2, 1));
            parsed.twelveHour = true;
            i += 3;
          } else if (StartsWithText(p, n, i, "ampm")) {
            push(Tok::AmPmLocale, 1);
            parsed.twelveHour = true;
            i += 4;
          } else {
            // An "a" that starts none of the three markers is plain text.
            pending.append(p[i]);
            ++i;
          }
          continue;
        default:
          pending.append(p[i]);
          ++i;
          continue;
      }
    }
    if (raw == '"' || raw == '\'') {
      // The literal ends at the same kind of quote that opened it, so the other kind can stand
      // inside. Without a closing quote the rest of the pattern is literal, and i = n + 1 ends the
      // loop.
      qsizetype j = i + 1;
      while (j < n && p[j].unicode() != raw) ++j;
      pending.append(p + i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    if (raw == '/') {
      push(Tok::DateSep, 1);
    } else if (raw == ':') {
      push(Tok::TimeSep, 1);
    } else {
      pending.append(p[i]);
    }
    ++i;
  }
  flush();
  return parsed;
}

// The value taken apart once, so that nested patterns render from the same parts. dayOfWeek counts
// from 1 for Sunday, as the name arrays start with Sunday and are indexed at dayOfWeek - 1.
struct Moment {
  DateParts date;
  TimeParts time;
  int dayOfWeek = 1;
  bool hasTime = false;
};

void Render(const ParsedDateTime& parsed, const Moment& m, const FormatSettings& fs, int level,
            detail::OutBuffer& out);

// Declared ahead because Render and RenderNested call each other.
void RenderNested(const QString& pattern, const Moment& m, const FormatSettings& fs, int level,
                  detail::OutBuffer& out);

void Render(const ParsedDateTime& parsed, const Moment& m, const FormatSettings& fs, int level,
            detail::OutBuffer& out) {
  // Items are written in pattern order. `level` is the depth of this pattern, 0 for the caller's
  // own, and only passes through to RenderNested.
  for (const Item& it : parsed.items) {
    switch (it.tok) {
      case Tok::Literal:
        out.Put(it.text);
        break;
      case Tok::Day:
        out.PutNumber(m.date.day, it.width);
        break;
      case Tok::DayName:
        out.Put(it.width == 1 ? fs.ShortDayNames[m.dayOfWeek - 1]
                              : fs.LongDayNames[m.dayOfWeek - 1]);
        break;
      case Tok::ShortDate:
        RenderNested(fs.ShortDatePattern, m, fs, level, out);
        break;
      case Tok::LongDate:
        RenderNested(fs.LongDatePattern, m, fs, level, out);
        break;
      case Tok::Month:
        out.PutNumber(m.date.month, it.width);
        break;
      case Tok::MonthName:
        out.Put(it.width == 1 ? fs.ShortMonthNames[m.date.month - 1]
                              : fs.LongMonthNames[m.date.month - 1]);
        break;
      case Tok::Year:
        // "yy" keeps the last two digits: 2024 gives 24.
        out.PutNumber(it.width == 2 ? m.date.year % 100 : m.date.year, it.width);
        break;
      case Tok::Hour: {
        int hour = m.time.hour;
        // Midnight and noon both show as 12: 0 % 12 and 12 % 12 give 0, which becomes 12, while 15
        // becomes 3.
        if (parsed.twelveHour) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out.PutNumber(hour, it.width);
        break;
      }
      case Tok::Minute:
        out.PutNumber(m.time.minute, it.width);
        break;
      case Tok::Second:
        out.PutNumber(m.time.second, it.width);
        break;
      case Tok::Msec:
        out.PutNumber(m.time.msec, it.width == 1 ? 1 : 3);
        break;
      case Tok::ShortTime:
        RenderNested(fs.ShortTimePattern, m, fs, level, out);
        break;
      case Tok::LongTime:
        RenderNested(fs.LongTimePattern, m, fs, level, out);
        break;
      case Tok::AmPmChars: {
        // The two halves have equal length, so "ampm" splits at 2; from 12 o'clock on the second
        // half is written.
        const qsizetype half = it.text.size() / 2;
        out.Put(m.time.hour >= 12 ? it.text.mid(half) : it.text.left(half));
        break;
      }
      case Tok::AmPmLocale:
        out.Put(m.time.hour >= 12 ? fs.TimePMString : fs.TimeAMString);
        break;
      case Tok::DateSep:
        out.Put(fs.DateSeparator);
        break;
      case Tok::TimeSep:
        out.Put(fs.TimeSeparator);
        break;
      case Tok::DateTime:
        RenderNested(fs.ShortDatePattern, m, fs, level, out);
        // At exactly midnight "c" writes the date alone.
        if (m.hasTime) {
          out.PutAscii(' ');
          RenderNested(fs.LongTimePattern, m, fs, level, out);
        }
        break;
    }
  }
}

// The locale's own patterns are expanded two levels deep at most, so a pattern that
// names itself cannot recurse for ever.
void RenderNested(const QString& pattern, const Moment& m, const FormatSettings& fs, int level,
                  detail::OutBuffer& out) {
  // FormatDateTime starts at -1, so its pattern renders at level 0, a locale pattern named in it
  // at 1 and one named in that at 2. A further one arrives here with level 2 and writes nothing.
  if (level >= 2) return;
  // One cache per thread, so no lock is needed here. Parsing depends on the pattern alone, never
  // on the settings, so entries stay right when the locale changes.
  static thread_local detail::PatternCache<ParsedDateTime> cache;
  const auto parsed = cache.Get(pattern, Parse);
  Render(*parsed, m, fs, level + 1, out);
}

}  // namespace

QString FormatDateTime(const QString& pattern, TDateTime value, const FormatSettings& fs) {
  std::int64_t serialDay = 0;
  std::int64_t msOfDay = 0;
  Moment m;
  // The split must run first, as it supplies the serial day that SerialToDate turns into a date. A
  // failure of either raises before any text is written.
  if (!detail::SplitDateTime(value, serialDay, msOfDay) || !detail::SerialToDate(serialDay, m.date))
    throw EConvertError(QStringLiteral("Argumento no válido para decodificar una fecha"));
  m.time = detail::MsToTime(msOfDay);
  m.dayOfWeek = detail::SerialDayOfWeek(serialDay);
  m.hasTime = msOfDay != 0;
  detail::OutBuffer out;
  // Parsed as it is, an empty pattern would have no items and give an empty text.
  if (pattern.isEmpty()) {
    // An empty pattern formats as "c".
    static const QString kGeneral = QStringLiteral("c");
    RenderNested(kGeneral, m, fs, -1, out);
  } else {
    RenderNested(pattern, m, fs, -1, out);
  }
  return out.Take();
}

}  // namespace rtl
