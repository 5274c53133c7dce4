#pragma once

// The three locales the conversion and pattern targets run in: a point and a comma as the
// decimal separator, month-first and day-first dates, different date separators.

#include "platform/rtl/FormatSettings.h"

#include <array>
#include <cstdint>

namespace fuzz {

inline const rtl::FormatSettings& Locale(std::uint8_t selector) {
  static const std::array<rtl::FormatSettings, 3> locales = {
      rtl::FormatSettings::ForLocale(QStringLiteral("en_US")),
      rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")),
      rtl::FormatSettings::ForLocale(QStringLiteral("de_DE"))};
  return locales[selector % locales.size()];
}

}  // namespace fuzz
