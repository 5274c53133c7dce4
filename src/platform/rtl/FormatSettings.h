#pragma once

#include <QChar>
#include <QString>

#include <array>

namespace rtl {

// The locale's number and date-time settings that the runtime's conversions use.
struct FormatSettings {
  // The locale the settings come from ("es_CO", "C"); empty for settings made by hand.
  QString Name;
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QString ShortDatePattern = QStringLiteral("M/d/yyyy");  // runtime pattern language
  QString LongDatePattern = QStringLiteral("dddd, mmmm d, yyyy");
  QString ShortTimePattern = QStringLiteral("h:nn AMPM");
  QString LongTimePattern = QStringLiteral("h:nn:ss AMPM");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  // English names until a locale gives its own, so that settings made field by field
  // still print "mmm" and "ddd".
  std::array<QString, 12> ShortMonthNames = {
      QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
      QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
      QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  std::array<QString, 12> LongMonthNames = {
      QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
      QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
      QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
      QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
  std::array<QString, 7> ShortDayNames = {  // Sunday first
      QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
      QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};
  std::array<QString, 7> LongDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                         QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                         QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                         QStringLiteral("Saturday")};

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
