/*
 * Counts the days between dates and moves dates by days, weeks, months or years, on the real
 * calendar ('A') or the commercial one ('C', with months of 30 days and years of 360). Commercial
 * counts split both dates into parts, fit the days to the 30-day month and subtract. Month and
 * year additions go through EncodeDateC, which carries months over into years and clips days the
 * target month lacks. The functions share no state.
 */
#include "general_library/UGnLibre.h"

#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::int64_t kMsPorDia = 86400000;

// Whole milliseconds of a date-time, so that day counts of whole dates never lose a day to
// the representation of the fraction.
std::int64_t Milisegundos(rtl::TDateTime v) {
  return static_cast<std::int64_t>(std::llround(v * static_cast<double>(kMsPorDia)));
}

// The fields are 16-bit because the ValidarLim functions take them by reference and adjust them in
// place.
struct Partes {
  std::uint16_t ano, mes, dia;
};

Partes Separar(rtl::TDateTime fecha) {
  const rtl::DateParts p = rtl::DecodeDate(fecha);
  return {static_cast<std::uint16_t>(p.year), static_cast<std::uint16_t>(p.month),
          static_cast<std::uint16_t>(p.day)};
}

rtl::TDateTime UltimoDeFebrero(int ano) {
  return rtl::EncodeDate(ano, 2, rtl::DaysInMonth(ano, 2));
}

// Both dates in February, the start on its last day at midnight and the end on the day
// before the last of its February: the year-end-of-February case of the commercial count.
bool FinDeFebrero(rtl::TDateTime ini, const Partes& a, rtl::TDateTime fin, const Partes& b) {
  return a.mes == 2 && b.mes == 2 && ini == UltimoDeFebrero(a.ano) &&
         fin + 1 == UltimoDeFebrero(b.ano);
}

int Comercial(const Partes& a, const Partes& b) {
  // One end of the span is left out: 15 January to 10 March gives 2 * 30 - 5 = 55, and the caller
  // adds the missing day where it is due.
  return (b.ano - a.ano) * 360 + (b.mes - a.mes) * 30 + (b.dia - a.dia);
}

// Day counts are 16-bit results: a count that does not fit raises instead of wrapping
// round to a wrong number of days.
std::int16_t Cuenta16(std::int64_t dias) {
  if (dias < std::numeric_limits<std::int16_t>::min() ||
      dias > std::numeric_limits<std::int16_t>::max())
    throw rtl::ERangeError(QStringLiteral("Error de verificación de rango"));
  return static_cast<std::int16_t>(dias);
}

// How the start day is fitted to the 30-day month: ComoFin uses the rule of the end date, with an
// exception for February starts, while ComoInicio only lowers a 31 to 30.
enum class Inicio { ComoFin, ComoInicio };

std::int16_t DiasComerciales(rtl::TDateTime ini, rtl::TDateTime fin, Inicio inicio) {
  Partes a = Separar(ini);
  Partes b = Separar(fin);
  if (FinDeFebrero(ini, a, fin, b)) {
    // Puts the end on the last of February, so that it becomes 30 below; this day replaces the + 1
    // of the ordinary path. With ComoFin, 28 February 2021 to 27 February 2022 becomes day 30 to
    // day 30 one year apart, exactly 360.
    b.dia = static_cast<std::uint16_t>(b.dia + 1);
    if (inicio == Inicio::ComoInicio)
      TDtmGnLibre::ValidarLimFecCalComInic(a.ano, a.mes, a.dia);
    else
      TDtmGnLibre::ValidarLimFecCalCom(a.ano, a.mes, a.dia);
    TDtmGnLibre::ValidarLimFecCalCom(b.ano, b.mes, b.dia);
    return Cuenta16(Comercial(a, b));
  }
  // Under ComoFin a February start keeps its real day here: 28 February to 31 March counts 30 +
  // (30 - 28) + 1 = 33.
  if (inicio == Inicio::ComoInicio)
    TDtmGnLibre::ValidarLimFecCalComInic(a.ano, a.mes, a.dia);
  else if (a.mes != 2)
    TDtmGnLibre::ValidarLimFecCalCom(a.ano, a.mes, a.dia);
  TDtmGnLibre::ValidarLimFecCalCom(b.ano, b.mes, b.dia);
  return Cuenta16(Comercial(a, b) + 1);
}

[[noreturn]] void UnidadInvalida() {
  throw rtl::Exception(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
}

}  // namespace

bool TDtmGnLibre::EsBisiesto(std::uint16_t Year) { return rtl::IsLeapYear(Year); }

void TDtmGnLibre::ValidarLimFecCalCom(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                                      std::uint16_t& pWoDay) {
  if (pWoMonth == 2) {
    // Only the true last day is raised, so in a leap year 29 becomes 30 and 28 stays as it is.
    if (pWoDay == (EsBisiesto(pWoYear) ? 29 : 28)) pWoDay = 30;
  } else if (pWoDay == 31) {
    pWoDay = 30;
  }
}

// A February day is left alone, so the year and the month play no part in the result.
void TDtmGnLibre::ValidarLimFecCalComInic(std::uint16_t&, std::uint16_t&, std::uint16_t& pWoDay) {
  if (pWoDay == 31) pWoDay = 30;
}

std::int16_t TDtmGnLibre::DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                    const QString& pStTipoDeCalentario) {
  if (pStTipoDeCalentario.isEmpty()) return 0;
  const QChar tipo = pStTipoDeCalentario.at(0);
  if (tipo == u'A') {
    // The absolute value makes the order of the dates irrelevant, and the + 1 counts both ends: 1
    // to 3 March gives 3, the same day gives 1. A leftover part of a day is dropped by the
    // division.
    const std::int64_t ms = std::llabs(Milisegundos(pDTFechaFin) - Milisegundos(pDTFechaIni));
    return Cuenta16(ms / kMsPorDia + 1);
  }
  if (tipo == u'C') return DiasComerciales(pDTFechaIni, pDTFechaFin, Inicio::ComoFin);
  return 0;
}

std::int16_t TDtmGnLibre::DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                          const QString& pStTipoDeCalentario) {
  if (pStTipoDeCalentario.isEmpty()) return 0;
  const QChar tipo = pStTipoDeCalentario.at(0);
  if (tipo == u'A') {
    // Signed, times of day counted: the span in whole milliseconds plus one day, toward zero.
    const std::int64_t ms = Milisegundos(pDTFechaFin) - Milisegundos(pDTFechaIni) + kMsPorDia;
    // An end one day before the start gives 0 and two days before gives -1, where DiasEntre
    // answers 2 and 3.
    return Cuenta16(ms / kMsPorDia);
  }
  if (tipo == u'C') return DiasComerciales(pDTFechaIni, pDTFechaFin, Inicio::ComoInicio);
  return 0;
}

rtl::TDateTime TDtmGnLibre::EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes,
                                        std::int16_t pSmDia) {
  int ano = pSmAno;
  int mes = pSmMes;
  int dia = pSmDia;
  // Month 0 steps backwards like the negative ones: 0 becomes December of the year before, -1
  // becomes November, and 14 becomes February of the next year.
  const int paso = mes == 0 ? -1 : (mes > 0 ? 1 : -1);
  while (mes < 1 || mes > 12) {
    ano += paso;
    mes -= 12 * paso;
  }
  if (mes == 2) {
    // Runs after the year is settled, since the length of February depends on it. Day 31 of
    // January moved on one month thus lands on the last of February; days outside the clipped
    // cases reach EncodeDate unchanged.
    if (dia >= 29 && dia <= 31) dia = rtl::DaysInMonth(ano, 2);
  } else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31) {
    dia = 30;
  }
  return rtl::EncodeDate(ano, mes, dia);
}

rtl::TDateTime TDtmGnLibre::SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad,
                                       rtl::TDateTime pTDFecha, bool pBoAjusteUnDia) {
  // The extra day goes in before the unit, so it can change the month the addition starts from: 31
  // January plus one month starts from 1 February and gives 1 March. Days and weeks keep the time
  // of day, while months and years rebuild the date from its parts and drop it.
  const rtl::TDateTime fecha = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
  switch (pChUnidad.toUpper().unicode()) {
    case u'D':
      return fecha + pSmCantidad;
    case u'S':
      return fecha + 7.0 * pSmCantidad;
    case u'M': {
      const Partes p = Separar(fecha);
      return EncodeDateC(static_cast<std::int16_t>(p.ano),
                         static_cast<std::int16_t>(p.mes + pSmCantidad),
                         static_cast<std::int16_t>(p.dia));
    }
    case u'A':
    case u'Y': {
      const Partes p = Separar(fecha);
      return EncodeDateC(static_cast<std::int16_t>(p.ano + pSmCantidad),
                         static_cast<std::int16_t>(p.mes), static_cast<std::int16_t>(p.dia));
    }
    default:
      UnidadInvalida();
  }
}

rtl::TDateTime TDtmGnLibre::SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad,
                                             rtl::TDateTime pTDFecha, bool pBoAjusteUnDia,
                                             QChar pChTipoCalen) {
  // The unit is accepted in either letter case, but the calendar type must be a capital C; any
  // other combination is a plain addition.
  if (pChUnidad.toUpper() != u'D' || pChTipoCalen != u'C')
    return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
  const rtl::TDateTime fecha = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
  // The 31sts of the requested span, both ends included; the days they add are not
  // searched again.
  int treintayunos = 0;
  // A 31st does not count as a commercial day, so each one found pushes the result one day on: 30
  // January plus 1 meets the 31st and returns 1 February.
  for (int i = 0; i <= pSmCantidad; ++i) {
    if (rtl::DecodeDate(fecha + i).day == 31) ++treintayunos;
  }
  return fecha + pSmCantidad + treintayunos;
}

rtl::TDateTime TDtmGnLibre::EneroPrimero(rtl::TDateTime pDTFecha) {
  return rtl::EncodeDate(Separar(pDTFecha).ano, 1, 1);
}

rtl::TDateTime TDtmGnLibre::DiciembreUltimo(rtl::TDateTime pDTFecha) {
  return rtl::EncodeDate(Separar(pDTFecha).ano, 12, 31);
}

rtl::TDateTime TDtmGnLibre::PrimerDiaDelMes(rtl::TDateTime pDTFecha) {
  const Partes p = Separar(pDTFecha);
  return rtl::EncodeDate(p.ano, p.mes, 1);
}

rtl::TDateTime TDtmGnLibre::UltimoDiaDelMes(rtl::TDateTime pDTFecha) {
  // Clipping in EncodeDateC keeps this right for long months: 31 January moves to the last of
  // February, whose first day less one is 31 January again. December carries into January of the
  // next year.
  return PrimerDiaDelMes(SumaAFecha(1, u'M', pDTFecha, false)) - 1;
}

std::uint16_t TDtmGnLibre::Year(rtl::TDateTime pTDFecha) { return Separar(pTDFecha).ano; }
std::uint16_t TDtmGnLibre::Month(rtl::TDateTime pTDFecha) { return Separar(pTDFecha).mes; }
std::uint16_t TDtmGnLibre::Day(rtl::TDateTime pTDFecha) { return Separar(pTDFecha).dia; }

QString TDtmGnLibre::NombreMes(std::int16_t pSmMes, QChar pChTipo) {
  static const char* const kNombres[12] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                           "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                           "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
  static const char* const kAbreviados[12] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                              "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
  if (pSmMes < 1 || pSmMes > 12) return {};
  // Only a capital C selects the full name; any other type gives the three-letter form.
  return QString::fromLatin1(pChTipo == u'C' ? kNombres[pSmMes - 1] : kAbreviados[pSmMes - 1]);
}
