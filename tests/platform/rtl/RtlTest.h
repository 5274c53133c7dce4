#pragma once

// Helpers of the runtime tests: readable failure output for QString and the locales the
// tables run in.

#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rtltest {

inline const rtl::FormatSettings& Locale(const char* name) {
  // Built once per name: ForLocale goes through QLocale, which is not free.
  static const rtl::FormatSettings enUS = rtl::FormatSettings::ForLocale(QStringLiteral("en_US"));
  static const rtl::FormatSettings esCO = rtl::FormatSettings::ForLocale(QStringLiteral("es_CO"));
  static const rtl::FormatSettings nlNL = rtl::FormatSettings::ForLocale(QStringLiteral("nl_NL"));
  static const rtl::FormatSettings deDE = rtl::FormatSettings::ForLocale(QStringLiteral("de_DE"));
  static const rtl::FormatSettings esES = rtl::FormatSettings::ForLocale(QStringLiteral("es_ES"));
  const QLatin1String n(name);
  if (n == QLatin1String("es_CO")) return esCO;
  if (n == QLatin1String("nl_NL")) return nlNL;
  if (n == QLatin1String("de_DE")) return deDE;
  if (n == QLatin1String("es_ES")) return esES;
  return enUS;
}

}  // namespace rtltest
