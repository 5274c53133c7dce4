#include "platform/rtl/DateTime.h"

#include "platform/rtl/DateTimeInternal.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <ctime>

namespace rtl {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day number (days since 1970-01-01) of the epoch 1899-12-30.
constexpr std::int64_t kEpochCivil = -25569;
// Serials of 0001-01-01 and of the day after 9999-12-31.
constexpr std::int64_t kFirstSerial = -693593;
constexpr std::int64_t kEndSerial = 2958466;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DateParts CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateParts parts;
  parts.year = static_cast<int>(y + (m <= 2));
  parts.month = static_cast<int>(m);
  parts.day = static_cast<int>(d);
  return parts;
}

}  // namespace

namespace detail {

// The whole value is rounded to the millisecond first, so that a time that rounds up to
// midnight moves the date on with it; negative values keep their time as |fraction|.
bool SplitDateTime(TDateTime value, std::int64_t& serialDay, std::int64_t& msOfDay) {
  if (!std::isfinite(value) || std::fabs(value) > 1.0e11) return false;
  const std::int64_t total = std::llround(value * static_cast<double>(kMsPerDay));
  serialDay = total / kMsPerDay;  // truncates toward zero, as the platform's Trunc
  msOfDay = total % kMsPerDay;
  if (msOfDay < 0) msOfDay = -msOfDay;
  return true;
}

bool SerialToDate(std::int64_t serialDay, DateParts& parts) {
  if (serialDay < kFirstSerial || serialDay >= kEndSerial) return false;
  parts = CivilFromDays(serialDay + kEpochCivil);
  return true;
}

TimeParts MsToTime(std::int64_t msOfDay) {
  TimeParts t;
  t.hour = static_cast<int>(msOfDay / 3600000);
  t.minute = static_cast<int>(msOfDay / 60000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.msec = static_cast<int>(msOfDay % 1000);
  return t;
}

int SerialDayOfWeek(std::int64_t serialDay) {
  // 1899-12-30 was a Saturday (7).
  std::int64_t r = (serialDay + 6) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

}  // namespace detail

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochCivil);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  const std::int64_t ms =
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  result = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError(QStringLiteral("Argumento no válido para codificar una fecha"));
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime result = 0;
  if (!TryEncodeTime(hour, minute, second, msec, result))
    throw EConvertError(QStringLiteral("Argumento no válido para codificar una hora"));
  return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, minute, second, msec);
  // Before the epoch the fraction counts forward from the day's midnight with its
  // absolute value.
  return date < 0 ? date - time : date + time;
}

namespace {

// Serial day and millisecond of the day of a value, or the conversion error naming what
// was being decoded.
struct SplitValue {
  std::int64_t day = 0;
  std::int64_t ms = 0;
};

SplitValue SplitOrRaise(TDateTime value, const char* what) {
  SplitValue v;
  if (!detail::SplitDateTime(value, v.day, v.ms))
    throw EConvertError(
        QStringLiteral("Argumento no válido para decodificar %1").arg(QLatin1String(what)));
  return v;
}

}  // namespace

DateParts DecodeDate(TDateTime value) {
  const SplitValue v = SplitOrRaise(value, "una fecha");
  DateParts parts;
  if (!detail::SerialToDate(v.day, parts))
    throw EConvertError(QStringLiteral("Argumento no válido para decodificar una fecha"));
  return parts;
}

TimeParts DecodeTime(TDateTime value) {
  return detail::MsToTime(SplitOrRaise(value, "una hora").ms);
}

int DayOfWeek(TDateTime value) {
  return detail::SerialDayOfWeek(SplitOrRaise(value, "una fecha").day);
}

TDateTime DateOf(TDateTime value) {
  return static_cast<double>(SplitOrRaise(value, "una fecha").day);
}

TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(SplitOrRaise(value, "una hora").ms) / static_cast<double>(kMsPerDay);
}

namespace {

// Reading the local time through QDateTime costs a look at the time-zone file per call,
// and the progress window reads the clock at every item of a long run. So the offset of
// local time from UTC is kept for a short window of UTC seconds and the clock itself is
// read with clock_gettime. The window is only trusted when the offset is the same at
// both of its ends (no change of offset comes within seconds of another); near a change
// it shrinks to the current second, and offsets only change on whole seconds.
constexpr std::int64_t kOffsetWindowSeconds = 4;

struct OffsetCache {
  std::int64_t from = 1;  // UTC seconds [from, until) the offset holds for; empty at start
  std::int64_t until = 0;
  std::int64_t offsetSeconds = 0;
};

thread_local OffsetCache tOffset;

bool OffsetAt(std::int64_t utcSeconds, std::int64_t& offset) {
  const time_t t = static_cast<time_t>(utcSeconds);
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  offset = local.tm_gmtoff;
  return true;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t LocalOffsetSeconds(std::int64_t utcSeconds) {
  OffsetCache& c = tOffset;
  if (utcSeconds >= c.from && utcSeconds < c.until) return c.offsetSeconds;
  // Picks up a changed TZ or /etc/localtime, as QDateTime does on every call.
  tzset();
  std::int64_t offset = 0;
  if (!OffsetAt(utcSeconds, offset)) return 0;
  std::int64_t later = 0;
  const bool steady = OffsetAt(utcSeconds + kOffsetWindowSeconds, later) && later == offset;
  c.from = utcSeconds;
  c.until = utcSeconds + (steady ? kOffsetWindowSeconds : 1);
  c.offsetSeconds = offset;
  return offset;
}

}  // namespace

namespace detail {

TDateTime LocalSerialFromUtcMs(std::int64_t utcMs) {
  const std::int64_t localMs = utcMs + LocalOffsetSeconds(FloorDiv(utcMs, 1000)) * 1000;
  const std::int64_t day = FloorDiv(localMs, kMsPerDay);
  const std::int64_t msOfDay = localMs - day * kMsPerDay;
  return static_cast<double>(day - kEpochCivil) +
         static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
}

void ForgetLocalOffset() { tOffset = OffsetCache{}; }

}  // namespace detail

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const std::int64_t utcMs = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return detail::LocalSerialFromUtcMs(utcMs);
}

TDateTime Today() { return std::floor(Now()); }

std::int64_t MonotonicCoarseMs() {
  timespec ts{};
#ifdef CLOCK_MONOTONIC_COARSE
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace rtl
