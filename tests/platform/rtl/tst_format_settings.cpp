// Locale settings by name and from the environment.

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"

#include "RtlTest.h"

#include <gtest/gtest.h>

namespace {

// One row of expected settings. The pattern is in the locale's own notation, where a capital M is
// the month.
struct SettingsCase {
  const char* name;
  char16_t decimal, thousand, date, time;
  const char* shortDate;
};

TEST(FormatSettings, NamedLocalesHaveTheirDesktopSeparators) {
  // C and POSIX share the values of en_US. An encoding or modifier after the name, as in .UTF-8 or
  // @euro, does not change the result, and a hyphen works like an underscore.
  const SettingsCase cases[] = {
      {"C", u'.', u',', u'/', u':', "M/d/yyyy"},
      {"POSIX", u'.', u',', u'/', u':', "M/d/yyyy"},
      {"C.UTF-8", u'.', u',', u'/', u':', "M/d/yyyy"},
      {"en_US", u'.', u',', u'/', u':', "M/d/yyyy"},
      {"en_US.UTF-8", u'.', u',', u'/', u':', "M/d/yyyy"},
      {"es_CO", u',', u'.', u'/', u':', "d/MM/yyyy"},
      {"es_ES", u',', u'.', u'/', u':', "dd/MM/yyyy"},
      {"nl_NL", u',', u'.', u'-', u':', "d-M-yyyy"},
      {"nl-NL", u',', u'.', u'-', u':', "d-M-yyyy"},
      {"de_DE@euro", u',', u'.', u'.', u':', "dd.MM.yyyy"},
  };
  for (const SettingsCase& c : cases) {
    const rtl::FormatSettings fs = rtl::FormatSettings::ForLocale(QString::fromUtf8(c.name));
    EXPECT_EQ(fs.DecimalSeparator, QChar(c.decimal)) << c.name;
    EXPECT_EQ(fs.ThousandSeparator, QChar(c.thousand)) << c.name;
    EXPECT_EQ(fs.DateSeparator, QChar(c.date)) << c.name;
    EXPECT_EQ(fs.TimeSeparator, QChar(c.time)) << c.name;
    EXPECT_EQ(fs.ShortDatePattern, QString::fromUtf8(c.shortDate)) << c.name;
  }
}

TEST(FormatSettings, TimePatternsAndNamesComeFromTheLocale) {
  // The half is noon and each minute is 1/1440 of a day.
  const rtl::TDateTime t = 45351.5 + 5.0 / 1440.0;  // 2024-02-29 12:05
  const rtl::FormatSettings co = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  // Minutes are written nn, since mm stands for the month in these patterns.
  EXPECT_EQ(co.ShortTimePattern, QStringLiteral("h:nn ampm"));
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("tt"), t, co), QStringLiteral("12:05:00 p. m."));
  // The names are indexed from zero, so February is 1.
  EXPECT_EQ(co.LongMonthNames[1], QStringLiteral("febrero"));
  // Time zone fields, with brackets around them, are left out.
  const rtl::FormatSettings es = rtl::FormatSettings::ForLocale(QStringLiteral("es_ES"));
  EXPECT_EQ(es.LongTimePattern, QStringLiteral("h:nn:ss"));
  const rtl::FormatSettings nl = rtl::FormatSettings::ForLocale(QStringLiteral("nl_NL"));
  EXPECT_EQ(nl.LongTimePattern, QStringLiteral("hh:nn:ss"));
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("dddd d mmmm"), t, nl),
            QStringLiteral("donderdag 29 februari"));
  // Literals of the locale's long date stay literals.
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("dddddd"), t, co),
            QStringLiteral("jueves, 29 de febrero de 2024"));
  // Settings made field by field still have names to print.
  rtl::FormatSettings plain;
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("ddd mmm"), t, plain), QStringLiteral("Thu Feb"));
}

TEST(FormatSettings, UnknownNamesRaiseAndTheCurrentSettingsCanBeReplaced) {
  // Blank and unknown names raise, so a misspelt locale does not quietly give default separators.
  for (const char* bad : {"", "   ", "xx_YY", "zz"})
    EXPECT_THROW(rtl::FormatSettings::ForLocale(QString::fromUtf8(bad)), rtl::EConvertError) << bad;
  // CTest runs the suite with LC_ALL=C.UTF-8.
  if (qEnvironmentVariable("LC_ALL") == QLatin1String("C.UTF-8")) {
    EXPECT_EQ(rtl::FormatSettings::System().DecimalSeparator, QLatin1Char('.'));
  }

  // The current settings are shared by every call that is given none. A copy is kept and put back
  // at the end, or later tests would read and write numbers the Dutch way.
  const rtl::FormatSettings saved = rtl::CurrentFormatSettings();
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("nl_NL")));
  // None of these three calls passes settings, so each shows that the replacement reaches its
  // function: writing, parsing and patterns.
  EXPECT_EQ(rtl::FloatToStr(1.5), QStringLiteral("1,5"));
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(QStringLiteral("2,25")), 2.25);
  EXPECT_EQ(rtl::FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
  rtl::SetCurrentFormatSettings(saved);
  EXPECT_EQ(rtl::CurrentFormatSettings().DecimalSeparator, saved.DecimalSeparator);
}

}  // namespace
