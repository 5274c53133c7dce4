/*
 * Checks the static time helpers of TDtmGnLibre: numbered stopwatch slots, the text of an elapsed
 * span, and adding an amount to a time of day. The stopwatch tests share a fixture that swaps in a
 * clock held in ahora_, so time passes just when Avanzar is called. Slots belong to the class and
 * outlive a test, so each test keeps to slot numbers of its own. The other tests need no clock and
 * run tables of cases.
 */
#include "general_library/UGnLibre.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using G = TDtmGnLibre;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::TDateTime;

// The stopwatches read a clock the test moves by hand.
class Stopwatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ahora_ = std::make_shared<TDateTime>(EncodeDate(2024, 5, 10) + EncodeTime(8, 0, 0, 0));
    // The lambda holds its own copy of the shared_ptr, so the date-time lives as long as the clock
    // does and still follows changes made through ahora_.
    G::SetCronometroClock([a = ahora_] { return *a; });
  }
  // The clock is shared by the whole class; leaving this one installed would carry it into later
  // tests.
  void TearDown() override { G::SetCronometroClock({}); }
  // A TDateTime counts days, so 30 seconds add 30 / 86400.
  void Avanzar(double segundos) { *ahora_ += segundos / 86400.0; }

  std::shared_ptr<TDateTime> ahora_;
};

TEST_F(Stopwatch, StartAndReadSeparateSlots) {
  const TDateTime inicio = G::Cronometro(3, u'I');
  EXPECT_EQ(inicio, *ahora_);
  Avanzar(30);
  G::IniciarCronometro(4);
  Avanzar(60);
  // The tolerance of 1e-9 days is about 0.09 ms: room for rounding, far too little to hide a wrong
  // second.
  EXPECT_NEAR(G::GetTiempoCronometro(3), 90.0 / 86400.0, 1e-9);
  EXPECT_NEAR(G::Cronometro(4, u'R'), 60.0 / 86400.0, 1e-9);
  // Reading changes nothing; starting again overwrites the start.
  EXPECT_NEAR(G::GetTiempoCronometro(3), 90.0 / 86400.0, 1e-9);
  G::IniciarCronometro(3);
  Avanzar(15);
  EXPECT_NEAR(G::GetTiempoCronometro(3), 15.0 / 86400.0, 1e-9);
  EXPECT_NEAR(G::GetTiempoCronometro(4), 75.0 / 86400.0, 1e-9);
}

TEST_F(Stopwatch, NeverStartedSlotMeasuresFromTheZeroDate) {
  // Slot 251 is used by no other test: it still holds the zero date-time.
  EXPECT_EQ(G::GetTiempoCronometro(251), *ahora_);
}

TEST_F(Stopwatch, EveryByteIsASlotSharedByAllInstances) {
  TDtmGnLibre uno, otro;
  uno.IniciarCronometro(255);
  G::IniciarCronometro(0);
  Avanzar(2);
  EXPECT_NEAR(otro.GetTiempoCronometro(255), 2.0 / 86400.0, 1e-9);
  EXPECT_NEAR(otro.GetTiempoCronometro(0), 2.0 / 86400.0, 1e-9);
}

TEST_F(Stopwatch, UnknownActionRaisesAndChangesNoSlot) {
  G::IniciarCronometro(7);
  Avanzar(5);
  for (char16_t a : {u'i', u'r', u'X', u' '}) {
    try {
      G::Cronometro(7, QChar(a));
      ADD_FAILURE() << "no error for " << int(a);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Accion inválida para la función Cronometro"));
    }
  }
  EXPECT_NEAR(G::GetTiempoCronometro(7), 5.0 / 86400.0, 1e-9);
}

// Parts are cut, not rounded, and each carries its own sign: 59.999 s gives 59S, and -0.75 days
// gives -18H between plain zeros.
TEST(TimeEllapsed, Texts) {
  const TDateTime base = EncodeDate(2024, 1, 1) + EncodeTime(6, 0, 0, 0);
  struct Caso {
    TDateTime inicio, fin;
    const char* texto;
  } const casos[] = {
      {base, base, "0D:0H:0M:0S."},
      {base, base + 1.5, "1D:12H:0M:0S."},
      {base, base + 1 + EncodeTime(2, 3, 4, 500), "1D:2H:3M:4S."},
      {base, base + EncodeTime(0, 0, 59, 999), "0D:0H:0M:59S."},
      {base, base + 40, "40D:0H:0M:0S."},
      {base, base - 0.75, "0D:-18H:0M:0S."},
      {base, base - 1 - EncodeTime(1, 30, 0, 0), "-1D:-1H:-30M:0S."},
      {0, 2.0 / 24, "0D:2H:0M:0S."},
  };
  for (const Caso& c : casos) EXPECT_EQ(G::TimeEllapsed(c.inicio, c.fin), QLatin1String(c.texto));
}

TEST(TimeEllapsed, HugeAndNanSpansDoNotFail) {
  EXPECT_NO_THROW(G::TimeEllapsed(0, 1e300));
  EXPECT_NO_THROW(G::TimeEllapsed(0, -1e300));
  EXPECT_EQ(G::TimeEllapsed(0, std::nan("")), QStringLiteral("0D:0H:0M:0S."));
}

// The result is a time of day with its date dropped, and unit letters work in either case. 1500 ms
// on 0:00:58.700 carries into the minute and gives 0:01:00.200.
TEST(SumaATiempo, AddsAndCarries) {
  const TDateTime dia = EncodeDate(2024, 3, 1);
  struct Caso {
    std::int16_t cantidad;
    char16_t unidad;
    TDateTime tiempo, esperado;
  } const casos[] = {
      {45, u'S', dia + EncodeTime(10, 59, 30, 0), EncodeTime(11, 0, 15, 0)},
      {-10, u'M', EncodeTime(10, 30, 0, 0), EncodeTime(10, 20, 0, 0)},
      {-10, u'm', dia + EncodeTime(10, 30, 0, 0), EncodeTime(10, 20, 0, 0)},
      {2, u'h', EncodeTime(21, 15, 0, 0), EncodeTime(23, 15, 0, 0)},
      {1500, u'L', EncodeTime(0, 0, 58, 700), EncodeTime(0, 1, 0, 200)},
      {499, u'l', EncodeTime(23, 59, 59, 500), EncodeTime(23, 59, 59, 999)},
      {90, u'M', EncodeTime(1, 45, 0, 0), EncodeTime(3, 15, 0, 0)},
      {0, u'H', dia + EncodeTime(7, 0, 0, 0), EncodeTime(7, 0, 0, 0)},
      // Another unit adds nothing and drops the date.
      {5, u'x', dia + EncodeTime(9, 8, 7, 6), EncodeTime(9, 8, 7, 6)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::SumaATiempo(c.cantidad, QChar(c.unidad), c.tiempo), c.esperado)
        << c.cantidad << char(c.unidad);
  }
}

// Carrying goes upwards, but nothing is borrowed from the hour: 10:30 less 31 minutes leaves
// minute -1 and raises, although 9:59 lies within the day.
TEST(SumaATiempo, OutsideOneDayRaisesConvertError) {
  struct Caso {
    std::int16_t cantidad;
    char16_t unidad;
    TDateTime tiempo;
  } const casos[] = {
      {500, u'L', EncodeTime(23, 59, 59, 500)}, {1, u'H', EncodeTime(23, 0, 0, 0)},
      {-31, u'M', EncodeTime(10, 30, 0, 0)},  // minutes below zero wrap around
      {-1, u'H', EncodeTime(0, 30, 0, 0)},      {-1, u'L', EncodeTime(10, 0, 0, 0)},
  };
  for (const Caso& c : casos) {
    EXPECT_THROW(G::SumaATiempo(c.cantidad, QChar(c.unidad), c.tiempo), rtl::EConvertError)
        << c.cantidad << char(c.unidad);
  }
}

}  // namespace
