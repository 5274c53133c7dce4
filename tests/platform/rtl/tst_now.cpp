// Now() and Today() read the clock without QDateTime but must give what it gives: local
// time to the millisecond, across changes of the offset and of the time zone itself.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/DateTimeInternal.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <cmath>
#include <ctime>

namespace {

constexpr double kMsPerDay = 86400000.0;

rtl::TDateTime Serial(const QDateTime& local) {
  const QDate d = local.date();
  return rtl::EncodeDate(d.year(), d.month(), d.day()) +
         local.time().msecsSinceStartOfDay() / kMsPerDay;
}

rtl::TDateTime QtLocalSerial(qint64 utcMs) { return Serial(QDateTime::fromMSecsSinceEpoch(utcMs)); }

// Puts a time zone in place for one test and the previous one back afterwards.
class ZonaHoraria {
 public:
  explicit ZonaHoraria(const char* tz)
      : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    Set(tz);
  }
  ~ZonaHoraria() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
    rtl::detail::ForgetLocalOffset();
  }
  // Only the environment: taking the change up is the job of the code under test.
  static void Set(const char* tz) { qputenv("TZ", tz); }

 private:
  bool had_;
  QByteArray old_;
};

TEST(Now, LiesBetweenTwoReadingsOfQDateTime) {
  for (int i = 0; i < 200; ++i) {
    const rtl::TDateTime antes = Serial(QDateTime::currentDateTime());
    const rtl::TDateTime now = rtl::Now();
    const rtl::TDateTime despues = Serial(QDateTime::currentDateTime());
    ASSERT_LE(antes, now) << i;
    ASSERT_LE(now, despues) << i;
  }
  const QDate hoy = QDate::currentDate();
  const rtl::TDateTime today = rtl::Today();
  EXPECT_TRUE(today == rtl::EncodeDate(hoy.year(), hoy.month(), hoy.day()) ||
              today == rtl::EncodeDate(hoy.year(), hoy.month(), hoy.day()) + 1)  // midnight
      << today;
  EXPECT_EQ(today, std::floor(today));
}

// Moments around changes of offset, walked forwards (the cache in use) and backwards (the
// clock put back), in zones given by name and by rule, whole and half hours.
TEST(Now, FollowsEveryChangeOfOffsetExactly) {
  const struct {
    const char* tz;
    qint64 cambioUtcMs;  // a change of offset in that zone
  } casos[] = {
      {"EST5EDT,M3.2.0,M11.1.0", 1741503600000},  // 2025-03-09 07:00 UTC, spring forward
      {"EST5EDT,M3.2.0,M11.1.0", 1762063200000},  // 2025-11-02 06:00 UTC, fall back
      {"America/Bogota", 1741503600000},          // no changes at all
      {"Europe/Madrid", 1743296400000},           // 2025-03-30 01:00 UTC
      {"Australia/Adelaide", 1743870600000},      // 2025-04-05 16:30 UTC, half hours
      {"ACST-9:30ACDT,M10.1.0,M4.1.0/3", 1743870600000},
      {"UTC0", 0},  // 1970 itself
  };
  for (const auto& c : casos) {
    ZonaHoraria zona(c.tz);
    rtl::detail::ForgetLocalOffset();
    for (qint64 ms = c.cambioUtcMs - 12000; ms <= c.cambioUtcMs + 12000; ms += 137)
      ASSERT_EQ(rtl::detail::LocalSerialFromUtcMs(ms), QtLocalSerial(ms)) << c.tz << " " << ms;
    for (qint64 ms = c.cambioUtcMs + 12000; ms >= c.cambioUtcMs - 12000; ms -= 251)
      ASSERT_EQ(rtl::detail::LocalSerialFromUtcMs(ms), QtLocalSerial(ms)) << c.tz << " " << ms;
    // The last millisecond before the change and the first one of it.
    for (qint64 ms : {c.cambioUtcMs - 1, c.cambioUtcMs, c.cambioUtcMs - 1})
      EXPECT_EQ(rtl::detail::LocalSerialFromUtcMs(ms), QtLocalSerial(ms)) << c.tz << " " << ms;
  }
}

TEST(Now, TakesUpAChangedTimeZoneWithinSeconds) {
  ZonaHoraria zona("UTC0");
  rtl::detail::ForgetLocalOffset();
  const qint64 t = 1766491200000;  // 2025-12-23 12:00 UTC
  EXPECT_EQ(rtl::detail::LocalSerialFromUtcMs(t), QtLocalSerial(t));
  ZonaHoraria::Set("COT5");
  const qint64 luego = t + 10000;
  const rtl::TDateTime serial = rtl::detail::LocalSerialFromUtcMs(luego);
  EXPECT_EQ(rtl::DecodeTime(serial).hour, 7);
  EXPECT_EQ(serial, QtLocalSerial(luego));
}

}  // namespace
