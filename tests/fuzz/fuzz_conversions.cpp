// Text to number and text to date-time in three locales. The Try forms and the raising
// forms agree, an error names the text, and what reads is written and read back the same
// (numbers to their 15 significant digits, dates exactly when the pattern has the century).

#include "FuzzLocales.h"
#include "FuzzSupport.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <cmath>

namespace {

// Runs the raising form and checks it agrees with the Try form's answer.
template <typename T, typename Raise>
void Agree(bool ok, T tried, const QString& text, Raise raise) {
  try {
    const T got = raise();
    FUZZ_CHECK(ok, QStringLiteral("raised nothing, Try said no: ") + text);
    FUZZ_CHECK(got == tried || (got != got && tried != tried), text);
  } catch (const rtl::EConvertError& e) {
    FUZZ_CHECK(!ok, QStringLiteral("raised, Try said yes: ") + text);
    FUZZ_CHECK(e.Message().contains(text), e.Message());
  }
}

void Numbers(const QString& text, const rtl::FormatSettings& fs) {
  double d = 0;
  const bool okF = rtl::TryStrToFloat(text, d, fs);
  Agree(okF, d, text, [&] { return rtl::StrToFloat(text, fs); });
  if (okF) {
    FUZZ_CHECK(!std::isnan(d), text);
    const QString back = rtl::FloatToStr(d, fs);
    double again = 0;
    FUZZ_CHECK(rtl::TryStrToFloat(back, again, fs), text + QStringLiteral(" -> ") + back);
    FUZZ_CHECK(again == d || std::fabs(again - d) <= 1e-14 * std::fabs(d),
               text + QStringLiteral(" -> ") + back);
  }
  std::int32_t i = 0;
  const bool okI = rtl::TryStrToInt(text, i);
  Agree(okI, i, text, [&] { return rtl::StrToInt(text); });
  std::int64_t l = 0;
  const bool okL = rtl::TryStrToInt64(text, l);
  Agree(okL, l, text, [&] { return rtl::StrToInt64(text); });
  if (okI) FUZZ_CHECK(okL, text);  // what reads as 32 bits reads as 64
  if (okL) FUZZ_CHECK(rtl::StrToInt64(rtl::IntToStr(l)) == l, text);
}

void Dates(const QString& text, const rtl::FormatSettings& fs) {
  rtl::TDateTime d = 0, t = 0, dt = 0;
  const bool okD = rtl::TryStrToDate(text, d, fs);
  Agree(okD, d, text, [&] { return rtl::StrToDate(text, fs); });
  const bool okT = rtl::TryStrToTime(text, t, fs);
  Agree(okT, t, text, [&] { return rtl::StrToTime(text, fs); });
  const bool okDT = rtl::TryStrToDateTime(text, dt, fs);
  Agree(okDT, dt, text, [&] { return rtl::StrToDateTime(text, fs); });
  const bool century = fs.ShortDatePattern.contains(QLatin1String("yyyy"), Qt::CaseInsensitive);
  if (okD) {
    FUZZ_CHECK(std::isfinite(d) && d == std::trunc(d), text);  // a date is midnight
    const QString back = rtl::DateToStr(d, fs);
    rtl::TDateTime again = 0;
    FUZZ_CHECK(rtl::TryStrToDate(back, again, fs), text + QStringLiteral(" -> ") + back);
    if (century) FUZZ_CHECK(again == d, text + QStringLiteral(" -> ") + back);
  }
  if (okT) {
    FUZZ_CHECK(t >= 0 && t < 1, text);  // a time alone is a fraction of a day
    (void)rtl::TimeToStr(t, fs);
  }
  if (okDT) {
    FUZZ_CHECK(std::isfinite(dt), text);
    const QString back = rtl::DateTimeToStr(dt, fs);
    rtl::TDateTime again = 0;
    FUZZ_CHECK(rtl::TryStrToDateTime(back, again, fs), text + QStringLiteral(" -> ") + back);
    // The long time pattern keeps seconds, not milliseconds.
    if (century)
      FUZZ_CHECK(std::fabs(again - dt) < 1.0 / 86400, text + QStringLiteral(" -> ") + back);
  }
}

}  // namespace

// Input: 1 byte choosing the locale, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 512) return 0;
  const rtl::FormatSettings& fs = fuzz::Locale(data[0]);
  const QString text = fuzz::Text(data + 1, size - 1);
  Numbers(text, fs);
  Dates(text, fs);
  return 0;
}
