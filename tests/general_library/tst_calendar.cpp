/*
 * Checks the calendar functions of TDtmGnLibre: day counts under the commercial (30-day month) and
 * actual calendars, date building with out-of-range parts, adding amounts of time, month ends,
 * leap years and month names. Most tests walk a table of inputs and expected results, and Texto
 * writes the dates of a failing row into its message. The functions are called as statics and the
 * tests share no state, so they can run in any order. Dates are compared exactly, time of day
 * included, so a stray fraction of a day fails a test.
 */
#include "general_library/UGnLibre.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using G = TDtmGnLibre;
using rtl::EncodeDate;
using rtl::TDateTime;

// Gives a date-time down to the millisecond for failure messages, so that a result wrong only in
// its time of day shows up; 15 January 2023 + 0.25 prints as 2023-01-15 06:00:00.000.
std::string Texto(TDateTime d) {
  const rtl::DateParts p = rtl::DecodeDate(d);
  const rtl::TimeParts t = rtl::DecodeTime(d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                t.hour, t.minute, t.second, t.msec);
  return buf;
}

// Counts with both ends included and every month taken as 30 days: 360 per year, 30 per month,
// plus the difference of days, plus 1. From 31 January to 1 March 2023 the start day becomes 30,
// so 2 * 30 + (1 - 30) + 1 = 32. An end on the last day of February counts as the 30th, which is
// why 1 to 28 February gives 30 in 2023 but 28 in 2024.
TEST(Calendar, CommercialDayCounts) {
  struct Caso {
    TDateTime ini, fin;
    // The two functions differ only in the end-of-February rows. From 28 February 2023 to 28
    // February 2024 the expected 360 fits both days taken as 30 with no extra day; the 362 fits a
    // start kept at 28, 360 + 30 - 28. A start on the 29th gives 361 in the same way.
    std::int16_t entre, consol;
  } const casos[] = {
      {EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 31), 30, 30},
      {EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), 360, 360},
      {EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28), 30, 30},
      {EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 28), 28, 28},
      {EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29), 30, 30},
      {EncodeDate(2023, 1, 31), EncodeDate(2023, 3, 1), 32, 32},
      {EncodeDate(2023, 2, 28), EncodeDate(2023, 3, 31), 33, 33},
      {EncodeDate(2023, 1, 15), EncodeDate(2023, 2, 14), 30, 30},
      {EncodeDate(2023, 3, 15), EncodeDate(2023, 3, 14), 0, 0},
      {EncodeDate(2023, 3, 15), EncodeDate(2023, 3, 15), 1, 1},
      {EncodeDate(2023, 1, 1), EncodeDate(2024, 12, 31), 720, 720},
      // The year-end-of-February case: no inclusive day, and the start day kept by Consol.
      {EncodeDate(2023, 2, 28), EncodeDate(2024, 2, 28), 360, 362},
      {EncodeDate(2024, 2, 29), EncodeDate(2025, 2, 27), 360, 361},
      {EncodeDate(2023, 2, 28), EncodeDate(2023, 2, 27), 0, 2},
      // A time of day on the start breaks that case: the plain count applies.
      {EncodeDate(2023, 2, 28) + 0.5, EncodeDate(2024, 2, 28), 361, 361},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::DiasEntre(c.ini, c.fin, QStringLiteral("C")), c.entre)
        << Texto(c.ini) << " .. " << Texto(c.fin);
    EXPECT_EQ(G::DiasEntreConsol(c.ini, c.fin, QStringLiteral("C")), c.consol)
        << Texto(c.ini) << " .. " << Texto(c.fin);
  }
}

// Counts real days, the first included. With the ends reversed DiasEntre drops the sign, 30 + 1 =
// 31, while DiasEntreConsol keeps it, -30 + 1 = -29.
TEST(Calendar, ActualDayCounts) {
  struct Caso {
    TDateTime ini, fin;
    // The last row separates the two on half a day backwards: DiasEntre takes 0 whole days and
    // adds 1, whereas Consol gives 0, the whole part of -0.5 + 1.
    std::int16_t entre, consol;
  } const casos[] = {
      {EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 31), 31, 31},
      {EncodeDate(2023, 1, 31), EncodeDate(2023, 1, 1), 31, -29},
      {EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 1), 1, 1},
      {EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), 366, 366},
      // Whole 24-hour periods; Consol counts the times of day.
      {EncodeDate(2023, 1, 1) + 0.75, EncodeDate(2023, 1, 2) + 0.25, 1, 1},
      {EncodeDate(2023, 1, 1) + 0.25, EncodeDate(2023, 1, 2) + 0.75, 2, 2},
      {EncodeDate(2023, 1, 2), EncodeDate(2023, 1, 1) + 0.5, 1, 0},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::DiasEntre(c.ini, c.fin, QStringLiteral("A")), c.entre)
        << Texto(c.ini) << " .. " << Texto(c.fin);
    // Consol is given the longer spelling here; the next test gives it the plain "A", so both must
    // work.
    EXPECT_EQ(G::DiasEntreConsol(c.ini, c.fin, QStringLiteral("Actual")), c.consol)
        << Texto(c.ini) << " .. " << Texto(c.fin);
  }
}

// Walks both edges of the 16-bit range. A span of 32766 days counts 32767 and fits; one day more
// raises. In the commercial calendar 1 January 1900 to 7 January 1991 is 91 * 360 + 6 + 1 = 32767.
// Downwards, Consol reaches -32768 from -32769 + 1, but DiasEntre has no negative actual counts,
// so the reversed span of 32767 days raises as 32768.
TEST(Calendar, CountsBeyondSixteenBitsRaiseTheRangeError) {
  // The count is a 16-bit result: the last counts that fit are given, the first ones past
  // them raise instead of wrapping round (a century once gave -29011 days).
  const TDateTime d1900 = EncodeDate(1900, 1, 1), d2000 = EncodeDate(2000, 1, 1);
  struct Caso {
    TDateTime ini, fin;
    const char* tipo;
    // Chooses the function under test: DiasEntreConsol when true, DiasEntre when false.
    bool consol;
    int dias;  // 0: raises
  } const casos[] = {
      {d1900, d2000, "A", false, 0},
      {d1900, d2000, "A", true, 0},
      {d1900, d2000, "C", false, 0},
      {d1900, d2000, "C", true, 0},
      {d2000, d1900, "A", false, 0},
      {d1900, d1900 + 32766, "A", false, 32767},
      {d1900, d1900 + 32767, "A", false, 0},
      {d1900 + 32767, d1900, "A", false, 0},
      {d1900, d1900 + 32766, "A", true, 32767},
      {d1900, d1900 + 32767, "A", true, 0},
      {d1900, d1900 - 32769, "A", true, -32768},
      {d1900, d1900 - 32770, "A", true, 0},
      {d1900, EncodeDate(1991, 1, 7), "C", false, 32767},
      {d1900, EncodeDate(1991, 1, 8), "C", false, 0},
      {d1900, EncodeDate(1991, 1, 7), "C", true, 32767},
      {d1900, EncodeDate(1991, 1, 8), "C", true, 0},
      {d2000, EncodeDate(1908, 12, 22), "C", false, -32768},
      {d2000, EncodeDate(1908, 12, 21), "C", false, 0},
      {d2000, EncodeDate(1908, 12, 21), "C", true, 0},
  };
  for (const Caso& c : casos) {
    const QString tipo = QString::fromLatin1(c.tipo);
    // Wrapped so that the same call can be made inside either expectation below.
    auto contar = [&] {
      return c.consol ? G::DiasEntreConsol(c.ini, c.fin, tipo) : G::DiasEntre(c.ini, c.fin, tipo);
    };
    const std::string donde =
        Texto(c.ini) + " .. " + Texto(c.fin) + " " + c.tipo + (c.consol ? " Consol" : "");
    // Zero can serve as the mark for raising because no row in the table expects a count of 0.
    if (c.dias == 0)
      EXPECT_THROW(contar(), rtl::ERangeError) << donde;
    else
      EXPECT_EQ(contar(), c.dias) << donde;
  }
}

// The type is matched exactly: lower case and a leading blank are both unknown, and an unknown
// type gives 0 without raising. The dates would count 31 or 30 under the known calendars, so a 0
// cannot come from the span itself.
TEST(Calendar, UnknownCalendarCountsZero) {
  const TDateTime a = EncodeDate(2023, 1, 1), b = EncodeDate(2023, 1, 31);
  for (const QString& tipo : {QString(), QStringLiteral("a"), QStringLiteral("c"),
                              QStringLiteral("X"), QStringLiteral(" C")}) {
    EXPECT_EQ(G::DiasEntre(a, b, tipo), 0) << tipo.toStdString();
    EXPECT_EQ(G::DiasEntreConsol(a, b, tipo), 0) << tipo.toStdString();
  }
}

// Two rules for bringing a day into the 30-day month. For the end of a span, the 31st and the last
// day of February both become 30; for the start, only the 31st does, and February keeps its 28 or
// 29. The 1900 row has 28 February as a last day, since 1900 is not a leap year.
TEST(Calendar, CommercialDayNormalisation) {
  struct Caso {
    std::uint16_t ano, mes, dia, fin, inicio;
  } const casos[] = {
      {2023, 2, 28, 30, 28}, {2024, 2, 29, 30, 29},  {2024, 2, 28, 28, 28}, {2023, 1, 31, 30, 30},
      {2023, 4, 30, 30, 30}, {2023, 12, 31, 30, 30}, {2023, 5, 15, 15, 15}, {1900, 2, 28, 30, 28},
  };
  for (const Caso& c : casos) {
    std::uint16_t a = c.ano, m = c.mes, d = c.dia;
    // The parts are passed by reference and changed in place; only the day may change, as the
    // checks on year and month confirm.
    G::ValidarLimFecCalCom(a, m, d);
    EXPECT_EQ(d, c.fin) << c.ano << "-" << c.mes << "-" << c.dia;
    EXPECT_EQ(a, c.ano);
    EXPECT_EQ(m, c.mes);
    // The first call has overwritten the day, so it is put back before the start rule is tried.
    d = c.dia;
    G::ValidarLimFecCalComInic(a, m, d);
    EXPECT_EQ(d, c.inicio) << c.ano << "-" << c.mes << "-" << c.dia;
  }
}

// Months outside 1 to 12 carry into the year, with month 0 meaning December of the year before:
// -13 is 14 months before January 2023, so November 2021. The rows for 24 and -12 hold the
// December edge, where a plain division by 12 would land one year off. A day past the month's end,
// up to 31, falls back to its last day.
TEST(Calendar, EncodeDateCOutOfRangeMonthsAndDays) {
  struct Caso {
    std::int16_t ano, mes, dia;
    TDateTime esperado;
  } const casos[] = {
      {2023, 14, 1, EncodeDate(2024, 2, 1)},    {2023, 0, 15, EncodeDate(2022, 12, 15)},
      {2023, -13, 5, EncodeDate(2021, 11, 5)},  {2023, -1, 5, EncodeDate(2022, 11, 5)},
      {2023, 24, 5, EncodeDate(2024, 12, 5)},   {2023, 25, 5, EncodeDate(2025, 1, 5)},
      {2023, -12, 5, EncodeDate(2021, 12, 5)},  {2023, 2, 31, EncodeDate(2023, 2, 28)},
      {2024, 2, 30, EncodeDate(2024, 2, 29)},   {2024, 2, 29, EncodeDate(2024, 2, 29)},
      {2023, 4, 31, EncodeDate(2023, 4, 30)},   {2023, 11, 31, EncodeDate(2023, 11, 30)},
      {2023, 12, 31, EncodeDate(2023, 12, 31)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::EncodeDateC(c.ano, c.mes, c.dia), c.esperado)
        << c.ano << "-" << c.mes << "-" << c.dia;
  }
}

// Only days 1 to 31 are brought into the month; 32 raises even for February, and so do 0 and
// negative days. The year is judged after the months have carried: month 0 of year 1 belongs to
// year 0 and raises.
TEST(Calendar, EncodeDateCInvalidDaysAndYearsRaiseConvertError) {
  struct Caso {
    std::int16_t ano, mes, dia;
  } const casos[] = {{2023, 1, 0}, {2023, 1, -3}, {2023, 1, 32}, {2023, 2, 32},
                     {0, 1, 1},    {10000, 1, 1}, {1, 0, 1}};
  for (const Caso& c : casos) {
    EXPECT_THROW(G::EncodeDateC(c.ano, c.mes, c.dia), rtl::EConvertError)
        << c.ano << "-" << c.mes << "-" << c.dia;
  }
}

// Units are D for days, S for weeks of 7 days, M for months, and A or Y for years, in either case.
// Adding months or years keeps the day where it can and falls back to the month's last day
// otherwise: 31 January plus one month is 28 February.
TEST(Calendar, SumaAFecha) {
  const TDateTime conHora = EncodeDate(2023, 1, 15) + 0.25;
  struct Caso {
    std::int16_t cantidad;
    char16_t unidad;
    TDateTime fecha;
    // When true, one more day is added to the result: 31 January plus a month gives 1 March
    // instead of 28 February, and adding 0 days still moves on by one.
    bool ajuste;
    TDateTime esperado;
  } const casos[] = {
      {1, u'M', EncodeDate(2023, 1, 31), false, EncodeDate(2023, 2, 28)},
      {1, u'M', EncodeDate(2023, 1, 31), true, EncodeDate(2023, 3, 1)},
      {1, u'M', EncodeDate(2023, 3, 31), false, EncodeDate(2023, 4, 30)},
      {1, u'A', EncodeDate(2024, 2, 29), false, EncodeDate(2025, 2, 28)},
      {1, u'y', EncodeDate(2024, 2, 29), false, EncodeDate(2025, 2, 28)},
      {-1, u'M', EncodeDate(2023, 1, 15), false, EncodeDate(2022, 12, 15)},
      {-13, u'm', EncodeDate(2023, 1, 15), false, EncodeDate(2021, 12, 15)},
      {12, u'M', EncodeDate(2023, 1, 15), false, EncodeDate(2024, 1, 15)},
      {10, u'd', EncodeDate(2023, 1, 25), false, EncodeDate(2023, 2, 4)},
      {-1, u'D', EncodeDate(2023, 3, 1), false, EncodeDate(2023, 2, 28)},
      {2, u's', EncodeDate(2023, 1, 1), false, EncodeDate(2023, 1, 15)},
      {0, u'D', EncodeDate(2023, 1, 1), true, EncodeDate(2023, 1, 2)},
      // Days and weeks keep the time of day; months and years give midnight.
      {1, u'D', conHora, false, conHora + 1},
      {1, u'S', conHora, false, conHora + 7},
      {1, u'M', conHora, false, EncodeDate(2023, 2, 15)},
      {1, u'A', conHora, false, EncodeDate(2024, 1, 15)},
  };
  for (const Caso& c : casos) {
    // The exact comparison holds for the rows with a time because a quarter of a day has an exact
    // binary form.
    EXPECT_EQ(G::SumaAFecha(c.cantidad, QChar(c.unidad), c.fecha, c.ajuste), c.esperado)
        << c.cantidad << char(c.unidad) << " " << Texto(c.fecha) << " ajuste " << c.ajuste;
  }
}

// An unknown unit raises even though the amount and the date are valid. Hours are not a unit, and
// neither are a blank or a NUL character.
TEST(Calendar, SumaAFechaUnknownUnitRaises) {
  for (char16_t u : {u'X', u'x', u'H', u' ', u'\0'}) {
    try {
      G::SumaAFecha(1, QChar(u), EncodeDate(2023, 1, 1), false);
      // Without this line a call that raised nothing would let the test pass.
      ADD_FAILURE() << "no error for unit " << int(u);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
    // Only the kind of error is required of the commercial form; the message is checked for
    // SumaAFecha alone.
    EXPECT_THROW(G::SumaAFechaComerc(1, QChar(u), EncodeDate(2023, 1, 1), false, u'C'),
                 rtl::Exception);
  }
}

// The first call lands in year 10000 directly, the second by carrying December into the next
// January. Both raise the conversion error that EncodeDateC gives for such years, not the unit
// error above.
TEST(Calendar, SumaAFechaYearOutOfRangeRaisesConvertError) {
  EXPECT_THROW(G::SumaAFecha(1, u'A', EncodeDate(9999, 6, 1), false), rtl::EConvertError);
  EXPECT_THROW(G::SumaAFecha(1, u'M', EncodeDate(9999, 12, 1), false), rtl::EConvertError);
}

// In calendar C, days are added plainly and then one more for each 31st in the span, both ends
// included. From 1 July 2023, 62 days reach 1 September; the span holds 31 July and 31 August, so
// the result is 3 September. From 1 January, 29 days stop at the 30th and nothing is added.
TEST(Calendar, SumaAFechaComercSkipsTheThirtyFirsts) {
  struct Caso {
    std::int16_t cantidad;
    char16_t unidad;
    TDateTime fecha;
    // The extra day belongs to the span that is searched: 30 January plus 0 days reaches the 31st
    // through it, and that 31st then pushes the result to 1 February.
    bool ajuste;
    // Only a capital C skips the 31sts. Unlike the unit, a lower-case letter is not accepted as
    // the same thing and adds plain days.
    char16_t calendario;
    TDateTime esperado;
  } const casos[] = {
      {30, u'D', EncodeDate(2023, 1, 1), false, u'C', EncodeDate(2023, 2, 1)},
      {30, u'd', EncodeDate(2023, 1, 1), false, u'C', EncodeDate(2023, 2, 1)},
      {30, u'D', EncodeDate(2023, 2, 1), false, u'C', EncodeDate(2023, 3, 3)},
      // Both ends count: a span that ends on a 31st or starts on one.
      {30, u'D', EncodeDate(2023, 3, 1), false, u'C', EncodeDate(2023, 4, 1)},
      {0, u'D', EncodeDate(2023, 1, 31), false, u'C', EncodeDate(2023, 2, 1)},
      {0, u'D', EncodeDate(2023, 1, 30), true, u'C', EncodeDate(2023, 2, 1)},
      // Only the requested span is searched: the day the count adds is not.
      {29, u'D', EncodeDate(2023, 1, 1), false, u'C', EncodeDate(2023, 1, 30)},
      {30, u'D', EncodeDate(2023, 7, 1), false, u'C', EncodeDate(2023, 8, 1)},
      {62, u'D', EncodeDate(2023, 7, 1), false, u'C', EncodeDate(2023, 9, 3)},
      // Negative amounts count nothing; other calendars add plain days.
      {-30, u'D', EncodeDate(2023, 2, 1), false, u'C', EncodeDate(2023, 1, 2)},
      {30, u'D', EncodeDate(2023, 1, 1), false, u'A', EncodeDate(2023, 1, 31)},
      {30, u'D', EncodeDate(2023, 1, 1), false, u'c', EncodeDate(2023, 1, 31)},
      // Months and years as in SumaAFecha.
      {1, u'M', EncodeDate(2023, 1, 31), false, u'C', EncodeDate(2023, 2, 28)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(
        G::SumaAFechaComerc(c.cantidad, QChar(c.unidad), c.fecha, c.ajuste, QChar(c.calendario)),
        c.esperado)
        << c.cantidad << char(c.unidad) << " " << Texto(c.fecha) << " " << char(c.calendario);
  }
}

// The results are midnights whatever the time of the input: 15 February 2024 + 0.9 gives exactly 1
// and 29 February. Inputs already on the first or last day must stay on it, not move to the next
// month.
TEST(Calendar, FirstAndLastDays) {
  struct Caso {
    TDateTime fecha, primero, ultimo;
  } const casos[] = {
      {EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 2, 15) + 0.9, EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
      {EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
      {EncodeDate(2023, 2, 10), EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28)},
      {EncodeDate(2023, 1, 31), EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 31)},
      {EncodeDate(2023, 12, 31), EncodeDate(2023, 12, 1), EncodeDate(2023, 12, 31)},
      {EncodeDate(2023, 4, 30), EncodeDate(2023, 4, 1), EncodeDate(2023, 4, 30)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(G::PrimerDiaDelMes(c.fecha), c.primero) << Texto(c.fecha);
    EXPECT_EQ(G::UltimoDiaDelMes(c.fecha), c.ultimo) << Texto(c.fecha);
  }
  // The half day added in these calls must neither survive into a returned date nor round the day
  // up to the 15th.
  EXPECT_EQ(G::EneroPrimero(EncodeDate(2023, 7, 14) + 0.5), EncodeDate(2023, 1, 1));
  EXPECT_EQ(G::DiciembreUltimo(EncodeDate(2023, 7, 14) + 0.5), EncodeDate(2023, 12, 31));
  EXPECT_EQ(G::Year(EncodeDate(2023, 7, 14) + 0.5), 2023);
  EXPECT_EQ(G::Month(EncodeDate(2023, 7, 14) + 0.5), 7);
  EXPECT_EQ(G::Day(EncodeDate(2023, 7, 14) + 0.5), 14);
}

// Century years are leap only when they divide by 400, so 2000 and 1600 are while 1900 and 2100
// are not.
TEST(Calendar, EsBisiesto) {
  for (std::uint16_t y : {2000, 2024, 1600, 4}) EXPECT_TRUE(G::EsBisiesto(y)) << y;
  for (std::uint16_t y : {1900, 2100, 2023, 1}) EXPECT_FALSE(G::EsBisiesto(y)) << y;
}

// Only a capital C asks for the full name; the lower-case letter and an A both give the
// three-letter form.
TEST(Calendar, NombreMes) {
  const char* const completos[] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                   "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                   "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
  const char* const cortos[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
  // Months count from 1 and the tables from 0, hence the m - 1.
  for (std::int16_t m = 1; m <= 12; ++m) {
    EXPECT_EQ(G::NombreMes(m, u'C'), QLatin1String(completos[m - 1]));
    EXPECT_EQ(G::NombreMes(m, u'c'), QLatin1String(cortos[m - 1]));
    EXPECT_EQ(G::NombreMes(m, u'A'), QLatin1String(cortos[m - 1]));
  }
  // A month outside 1 to 12 gives an empty text, not an error, whichever form is asked for.
  for (std::int16_t m : {0, 13, -1}) {
    EXPECT_TRUE(G::NombreMes(m, u'C').isEmpty());
    EXPECT_TRUE(G::NombreMes(m, u'x').isEmpty());
  }
}

}  // namespace
