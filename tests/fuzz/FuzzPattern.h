#pragma once

// The body of the two pattern targets. Input: 8 bytes of the value, 1 byte choosing the
// locale, then the pattern's UTF-8 text. The output must stay within `bound(pattern)`
// characters, and the same call must give the same text again (parsed patterns are cached
// between calls).

#include "FuzzLocales.h"
#include "FuzzSupport.h"

#include "platform/rtl/Exception.h"

#include <cstring>

namespace fuzz {

template <typename Format, typename Bound>
int FuzzPattern(const std::uint8_t* data, std::size_t size, Format format, Bound bound) {
  if (size < 9 || size > 4096) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const rtl::FormatSettings& fs = Locale(data[8]);
  const QString pattern = Text(data + 9, size - 9);
  QString out;
  try {
    out = format(pattern, value, fs);
  } catch (const rtl::Exception& e) {
    FUZZ_CHECK(!e.Message().isEmpty(), pattern);
    return 0;
  }
  FUZZ_CHECK(out.size() <= bound(pattern),
             QStringLiteral("%1 chars from '%2' with %3")
                 .arg(QString::number(out.size()), pattern, QString::number(value, 'g', 17)));
  FUZZ_CHECK(format(pattern, value, fs) == out, pattern);
  return 0;
}

}  // namespace fuzz
