#pragma once

#include <cstdint>

namespace rtl {

// Days since 30 December 1899; the fraction is the time of day. Spans are differences.
using TDateTime = double;

struct DateParts {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct TimeParts {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError for parts out of range ("Argumento no válido para codificar una fecha").
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);

DateParts DecodeDate(TDateTime value);
// The time of day of the value, rounded to the millisecond (a fraction that rounds to a
// whole day gives 00:00:00.000 of the next day; spans use the same rule).
TimeParts DecodeTime(TDateTime value);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday

TDateTime DateOf(TDateTime value);  // midnight of the day
TDateTime TimeOf(TDateTime value);  // the time-of-day fraction

// Local time to the millisecond.
TDateTime Now();
TDateTime Today();

// Milliseconds of a monotonic clock with a grain of a few milliseconds, cheap enough to read
// at every item of a long run (the kernel's coarse clock, a read of memory it keeps up to
// date). Only differences mean anything.
std::int64_t MonotonicCoarseMs();

}  // namespace rtl
