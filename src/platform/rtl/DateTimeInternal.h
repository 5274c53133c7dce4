#pragma once

// Pieces of the date-time decoding that the pattern engine shares without throwing.

#include "platform/rtl/DateTime.h"

#include <cstdint>

namespace rtl::detail {

// Serial day (truncated toward zero) and |time of day| in milliseconds of a value rounded
// to the millisecond. False for values that are not finite or far outside any calendar.
bool SplitDateTime(TDateTime value, std::int64_t& serialDay, std::int64_t& msOfDay);
// False outside 0001-01-01 .. 9999-12-31.
bool SerialToDate(std::int64_t serialDay, DateParts& parts);
TimeParts MsToTime(std::int64_t msOfDay);
int SerialDayOfWeek(std::int64_t serialDay);  // 1 = Sunday ... 7 = Saturday

// What Now() gives for a moment in milliseconds since 1970 UTC, through its cached offset
// of local time; ForgetLocalOffset drops that cache (after the time zone was changed).
TDateTime LocalSerialFromUtcMs(std::int64_t utcMs);
void ForgetLocalOffset();

}  // namespace rtl::detail
