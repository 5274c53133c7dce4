#pragma once

#include <QChar>
#include <QString>

#include <array>

namespace rtl {

// The locale's number and date-time settings that the runtime's conversions use.
struct FormatSettings {
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QString ShortDatePattern = QStringLiteral("M/d/yyyy");   // runtime pattern language
  QString LongDatePattern = QStringLiteral("dddd, mmmm d, yyyy");
  QString ShortTimePattern = QStringLiteral("h:nn AMPM");
  QString LongTimePattern = QStringLiteral("h:nn:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  std::array<QString, 12> ShortMonthNames;
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;  // Sunday first
  std::array<QString, 7> LongDayNames;

  // Settings of a named locale: at least "C", "en_US", "es_CO", "es_ES", "nl_NL", "de_DE";
  // other names go through QLocale. Unknown names raise EConvertError.
  static FormatSettings ForLocale(const QString& name);
  // The user's locale (LC_ALL / LC_NUMERIC / LANG through QLocale::system()).
  static FormatSettings System();
};

// The settings the runtime's functions use when none are given: the user's locale until
// SetCurrentFormatSettings replaces them (the command line's --locale does).
const FormatSettings& CurrentFormatSettings();
void SetCurrentFormatSettings(const FormatSettings& settings);

}  // namespace rtl
