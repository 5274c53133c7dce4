/*
 * Builds the separators, patterns and names used for formatting from Qt's locale data, and keeps
 * one set as the current one. A set starts from a requested name or from the system's locale, is
 * filled with Qt's values translated to the runtime's pattern language, and is then partly
 * overwritten for a few known locales; that order lets the known values win. The C locale goes the
 * same way with the en_US values. The current set is created on first use and replaced in place,
 * so a reference obtained earlier shows the new values.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/Exception.h"

#include <QLocale>

namespace rtl {

namespace {

// Translates a QLocale date-time format into the runtime's pattern language: months are
// m, minutes n, the AM/PM marker ampm, literals quoted with '"'.
QString TranslateQtFormat(const QString& qt, bool widenYear) {
  QString out;
  out.reserve(qt.size() + 8);
  const qsizetype n = qt.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = qt.at(i);
    // The length of a run of equal characters selects the field's width, so "HH:mm" becomes
    // "hh:nn", and "d/M/yy" becomes "d/m/yyyy" when widenYear is set.
    qsizetype run = 1;
    while (i + run < n && qt.at(i + run) == c) ++run;
    if (c == QLatin1Char('\'')) {
      // Qt: '' is a quote, 'text' a literal.
      if (run >= 2 && run % 2 == 0) {
        // Only one pair is consumed per pass; a run of four comes round again and gives two
        // apostrophes.
        out += QStringLiteral("\"'\"");
        i += 2;
        continue;
      }
      // Collects up to the closing quote, turning a doubled quote inside into one apostrophe: "d
      // 'de' MMMM" gives "d "de" mmmm". Without a closing quote the literal takes the rest of the
      // text, and the step past j ends the loop.
      qsizetype j = i + 1;
      QString lit;
      while (j < n) {
        if (qt.at(j) == QLatin1Char('\'')) {
          if (j + 1 < n && qt.at(j + 1) == QLatin1Char('\'')) {
            lit += QLatin1Char('\'');
            j += 2;
            continue;
          }
          break;
        }
        lit += qt.at(j++);
      }
      out += QLatin1Char('"') + lit + QLatin1Char('"');
      i = j + 1;
      continue;
    }
    // Characters outside Latin-1 give 0 here and so reach the default branch, which works on c
    // itself.
    const char a = c.toLatin1();
    switch (a) {
      case 'd':
        out += QString(qMin<qsizetype>(run, 4), QLatin1Char('d'));
        break;
      case 'M':
      case 'L':
        out += QString(qMin<qsizetype>(run, 4), QLatin1Char('m'));
        break;
      case 'y':
        out += (run <= 2 && !widenYear) ? QStringLiteral("yy") : QStringLiteral("yyyy");
        break;
      case 'h':
      case 'H':
        // Both hour letters end up the same, so in the result only the ampm marker distinguishes a
        // 12-hour pattern.
        out += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
        break;
      case 'm':
        out += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
        break;
      case 's':
        out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        break;
      case 'z':
        out += run >= 2 ? QStringLiteral("zzz") : QStringLiteral("z");
        break;
      case 'A':
      case 'a':
        out += QStringLiteral("ampm");
        // Qt writes the marker as "AP" or "ap" as well as "A": one marker, not a letter P.
        if (run == 1 && i + 1 < n &&
            (qt.at(i + 1) == QLatin1Char('P') || qt.at(i + 1) == QLatin1Char('p')))
          ++i;
        break;
      case 't': {
        // Time zones have no place in the runtime's patterns; drop the blanks before it, and
        // the brackets some locales put around it.
        while (out.endsWith(QLatin1Char(' '))) out.chop(1);
        // The opening bracket is already in out and the closing one is still ahead, so one is
        // chopped and the other skipped: "HH:mm:ss (t)" ends as "hh:nn:ss".
        if (out.endsWith(QLatin1Char('(')) && i + run < n && qt.at(i + run) == QLatin1Char(')')) {
          out.chop(1);
          while (out.endsWith(QLatin1Char(' '))) out.chop(1);
          ++i;
        }
        break;
      }
      default:
        if (c.isLetter()) {
          // An unknown letter is quoted so that it stays text and cannot be taken for a field.
          out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
        } else if (c == QChar(0x202F) || c == QChar(0x00A0)) {
          out += QString(run, QLatin1Char(' '));
        } else {
          out += QString(run, c);
        }
    }
    i += run;
  }
  return out;
}

// The first character between the fields of a format, or `fallback`.
QChar FirstSeparator(const QString& qt, QChar fallback) {
  // Punctuation before the first field or inside quotes does not count, and blanks are passed
  // over: "d. M. yyyy" gives the dot.
  bool seenField = false;
  bool quoted = false;
  for (QChar c : qt) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c.isLetter()) {
      seenField = true;
    } else if (seenField && c != QLatin1Char(' ') && c != QChar(0x202F) && c != QChar(0x00A0)) {
      return c;
    }
  }
  return fallback;
}

// QLocale returns these symbols as strings, while the settings hold a single character; anything
// after the first is dropped.
QChar FirstChar(const QString& s, QChar fallback) { return s.isEmpty() ? fallback : s.at(0); }

// Name is not set here; each caller sets it last.
FormatSettings FromQLocale(const QLocale& loc) {
  FormatSettings fs;
  fs.DecimalSeparator = FirstChar(loc.decimalPoint(), QLatin1Char('.'));
  fs.ThousandSeparator = FirstChar(loc.groupSeparator(), QLatin1Char(','));
  if (fs.ThousandSeparator == QChar(0x202F) || fs.ThousandSeparator == QChar(0x00A0))
    fs.ThousandSeparator = QLatin1Char(' ');
  const QString shortDate = loc.dateFormat(QLocale::ShortFormat);
  const QString shortTime = loc.timeFormat(QLocale::ShortFormat);
  fs.DateSeparator = FirstSeparator(shortDate, QLatin1Char('/'));
  fs.TimeSeparator = FirstSeparator(shortTime, QLatin1Char(':'));
  // Only the short date asks for widening, so a two-digit year survives in the long date.
  fs.ShortDatePattern = TranslateQtFormat(shortDate, true);
  fs.LongDatePattern = TranslateQtFormat(loc.dateFormat(QLocale::LongFormat), false);
  fs.ShortTimePattern = TranslateQtFormat(shortTime, false);
  fs.LongTimePattern = TranslateQtFormat(loc.timeFormat(QLocale::LongFormat), false);
  // ICU writes "p. m." with a no-break space; the desktop's text has a plain one.
  auto plainSpaces = [](QString t) {
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    t.replace(QChar(0x202F), QLatin1Char(' '));
    return t;
  };
  fs.TimeAMString = plainSpaces(loc.amText());
  fs.TimePMString = plainSpaces(loc.pmText());
  for (int m = 1; m <= 12; ++m) {
    fs.ShortMonthNames[m - 1] = loc.monthName(m, QLocale::ShortFormat);
    fs.LongMonthNames[m - 1] = loc.monthName(m, QLocale::LongFormat);
  }
  // QLocale counts days from Monday (1) to Sunday (7); ours start with Sunday.
  for (int d = 0; d < 7; ++d) {
    const int qd = d == 0 ? 7 : d;
    fs.ShortDayNames[d] = loc.dayName(qd, QLocale::ShortFormat);
    fs.LongDayNames[d] = loc.dayName(qd, QLocale::LongFormat);
  }
  return fs;
}

// Names and formats from QLocale, then the separators and short date pattern that users
// of these locales have on their desktops.
bool ApplyKnown(const QString& name, FormatSettings& fs) {
  struct Known {
    const char* name;
    char decimal, thousand, date;
    const char* shortDate;
  };
  static const Known kKnown[] = {
      {"en_US", '.', ',', '/', "M/d/yyyy"},   {"es_CO", ',', '.', '/', "d/MM/yyyy"},
      {"es_ES", ',', '.', '/', "dd/MM/yyyy"}, {"nl_NL", ',', '.', '-', "d-M-yyyy"},
      {"de_DE", ',', '.', '.', "dd.MM.yyyy"},
  };
  // The match is on the full name, language and territory. An unlisted locale keeps its QLocale
  // values, and callers ignore the false.
  for (const Known& k : kKnown) {
    if (name != QLatin1String(k.name)) continue;
    fs.DecimalSeparator = QLatin1Char(k.decimal);
    fs.ThousandSeparator = QLatin1Char(k.thousand);
    fs.DateSeparator = QLatin1Char(k.date);
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortDatePattern = QLatin1String(k.shortDate);
    // For en_US the long date, the time patterns and the AM/PM texts also come from a
    // default-built FormatSettings; month and day names stay as QLocale gave them.
    if (name == QLatin1String("en_US")) {
      const FormatSettings def;
      fs.LongDatePattern = def.LongDatePattern;
      fs.ShortTimePattern = def.ShortTimePattern;
      fs.LongTimePattern = def.LongTimePattern;
      fs.TimeAMString = def.TimeAMString;
      fs.TimePMString = def.TimePMString;
    }
    return true;
  }
  return false;
}

QString NormaliseName(const QString& name) {
  // Reduces a POSIX-style name to language and territory: "es_CO.UTF-8" gives "es_CO" and
  // "de-DE@euro" gives "de_DE".
  QString n = name.trimmed();
  const qsizetype cut = n.indexOf(QLatin1Char('.'));
  if (cut >= 0) n.truncate(cut);
  const qsizetype at = n.indexOf(QLatin1Char('@'));
  if (at >= 0) n.truncate(at);
  n.replace(QLatin1Char('-'), QLatin1Char('_'));
  return n;
}

// ApplyKnown is called with "en_US" to pick that row, so the name must be set to "C" separately.
FormatSettings CLocale() {
  FormatSettings fs = FromQLocale(QLocale::c());
  ApplyKnown(QStringLiteral("en_US"), fs);
  fs.Name = QStringLiteral("C");
  return fs;
}

}  // namespace

FormatSettings FormatSettings::ForLocale(const QString& name) {
  const QString n = NormaliseName(name);
  // This test has to precede the QLocale below, which falls back to the C locale for names it does
  // not know; after this line a C language means an unknown name.
  if (n == QLatin1String("C") || n == QLatin1String("POSIX")) return CLocale();
  const QLocale loc(n);
  if (n.isEmpty() || loc.language() == QLocale::C)
    throw EConvertError(QStringLiteral("Configuración regional desconocida: %1").arg(name));
  FormatSettings fs = FromQLocale(loc);
  // Uses the name QLocale resolved, not the requested one, so a bare "de" becomes "de_DE" and
  // finds its row.
  ApplyKnown(loc.name(), fs);
  fs.Name = loc.name();
  return fs;
}

FormatSettings FormatSettings::System() {
  const QLocale loc = QLocale::system();
  // A system without a regional setting gets the same result as asking ForLocale for "C".
  if (loc.language() == QLocale::C) return CLocale();
  FormatSettings fs = FromQLocale(loc);
  ApplyKnown(loc.name(), fs);
  fs.Name = loc.name();
  return fs;
}

namespace {
// The first call reads the system locale, even when it comes from SetCurrentFormatSettings, which
// then overwrites the result.
FormatSettings& CurrentStorage() {
  static FormatSettings current = FormatSettings::System();
  return current;
}
}  // namespace

const FormatSettings& CurrentFormatSettings() { return CurrentStorage(); }

void SetCurrentFormatSettings(const FormatSettings& settings) { CurrentStorage() = settings; }

}  // namespace rtl
