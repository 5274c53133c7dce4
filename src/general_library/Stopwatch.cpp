#include "general_library/UGnLibre.h"

#include "platform/rtl/Exception.h"

#include <cmath>
#include <limits>

namespace {

// One start per stopwatch number, for the whole plug-in: every instance of the module
// shares it. All at the zero date-time until started.
rtl::TDateTime gCronometros[256] = {};

std::function<rtl::TDateTime()>& Reloj() {
  static std::function<rtl::TDateTime()> reloj;
  return reloj;
}

rtl::TDateTime Ahora() {
  const auto& reloj = Reloj();
  return reloj ? reloj() : rtl::Now();
}

constexpr std::int64_t kMsPorDia = 86400000;

}  // namespace

void TDtmGnLibre::SetCronometroClock(std::function<rtl::TDateTime()> clock) {
  Reloj() = std::move(clock);
}

rtl::TDateTime TDtmGnLibre::Cronometro(std::uint8_t pByCronometro, QChar pChAccion) {
  if (pChAccion == u'I') {
    const rtl::TDateTime ahora = Ahora();
    gCronometros[pByCronometro] = ahora;
    return ahora;
  }
  if (pChAccion == u'R') return Ahora() - gCronometros[pByCronometro];
  throw rtl::Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void TDtmGnLibre::IniciarCronometro(std::uint8_t pByCronometro) { Cronometro(pByCronometro, u'I'); }

rtl::TDateTime TDtmGnLibre::GetTiempoCronometro(std::uint8_t pByCronometro) {
  return Cronometro(pByCronometro, u'R');
}

QString TDtmGnLibre::TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina) {
  const double total = (pDtHorFina - pDtHorInic) * static_cast<double>(kMsPorDia);
  // Truncated toward zero; a span no 64-bit count can hold (or no number at all) is shown
  // at the nearest end instead of overflowing the conversion.
  std::int64_t ms = 0;
  if (std::isnan(total)) {
    ms = 0;
  } else if (total >= 9.2e18) {
    ms = std::numeric_limits<std::int64_t>::max();
  } else if (total <= -9.2e18) {
    ms = std::numeric_limits<std::int64_t>::min();
  } else {
    ms = static_cast<std::int64_t>(total);
  }
  const std::int64_t dias = ms / kMsPorDia;
  ms -= dias * kMsPorDia;
  const std::int64_t horas = ms / 3600000;
  ms -= horas * 3600000;
  const std::int64_t minutos = ms / 60000;
  ms -= minutos * 60000;
  const std::int64_t segundos = ms / 1000;
  return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}

rtl::TDateTime TDtmGnLibre::SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad,
                                        rtl::TDateTime pTDTiempo) {
  const rtl::TimeParts t = rtl::DecodeTime(pTDTiempo);
  int hora = t.hour, minuto = t.minute, segundo = t.second, milisegundo = t.msec;
  int* parte = nullptr;
  switch (pChUnidad.toUpper().unicode()) {
    case u'H':
      parte = &hora;
      break;
    case u'M':
      parte = &minuto;
      break;
    case u'S':
      parte = &segundo;
      break;
    case u'L':
      parte = &milisegundo;
      break;
    default:
      break;
  }
  if (parte != nullptr) {
    *parte += pSmCantidad;
    // The parts were unsigned: one driven below zero wrapped around and left the day, so
    // refuse it here, also for the milliseconds, whose wrap would have carried only 65
    // seconds into a plainly wrong time instead of failing.
    if (*parte < 0)
      throw rtl::EConvertError(QStringLiteral("Argumento no válido para codificar una hora"));
  }
  segundo += milisegundo / 1000;
  milisegundo %= 1000;
  minuto += segundo / 60;
  segundo %= 60;
  hora += minuto / 60;
  minuto %= 60;
  return rtl::EncodeTime(hora, minuto, segundo, milisegundo);
}
