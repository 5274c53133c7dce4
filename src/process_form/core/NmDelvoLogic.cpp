/*
 * Runs the generator once inside its error report, and puts outcomes, durations and the last run's
 * hint into words. CorrerProceso yields a result and a span, which MensajeResultado can turn into
 * the closing text. LeerUltimaCorrida reads the output folder's run record, both for the hint and
 * for the rate comparison in CambioDeTasa. No state is kept here between calls, and the locale's
 * formats are passed in by the caller.
 */
#include "process_form/core/NmDelvoLogic.h"

#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "generator/WorkFolder.h"
#include "host/core/QbeRestriction.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include <QDir>
#include <QStringList>

namespace process_form {

std::optional<TUltimaCorrida> LeerUltimaCorrida(const QString& carpeta) {
  if (carpeta.isEmpty()) return std::nullopt;
  const std::optional<generator::TRegistroCorrida> r = generator::LeerRegistroCorrida(carpeta);
  if (!r) return std::nullopt;
  // A record that lacks its start or its rate gives no hint.
  TUltimaCorrida c;
  c.Inicio = QDateTime::fromString(r->Inicio, Qt::ISODateWithMs);
  // Written as !(x > 0) so that a NaN rate is refused along with zero and negative ones;
  // CambioDeTasa needs a positive rate for its threshold.
  if (!c.Inicio.isValid() || !(r->Tasa > 0)) return std::nullopt;
  c.Inicio = c.Inicio.toLocalTime();
  c.Valor = r->Tasa;
  c.Tecleado = r->TasaEscrita;
  c.Resultado = r->Resultado;
  return c;
}

QString TextoUltimaCorrida(const TUltimaCorrida& corrida, const rtl::FormatSettings& fs) {
  return QStringLiteral("Última corrida: ") + ImporteTasa(corrida.Valor, fs) +
         QStringLiteral(" el ") + MomentoCorrida(corrida.Inicio, fs);
}

QString TextoFilas(int filas, const rtl::FormatSettings& fs) {
  if (filas <= 0) return QStringLiteral("Sin movimientos");
  if (filas == 1) return QStringLiteral("1 movimiento");
  return rtl::FormatFloat(QStringLiteral("#,##0"), filas, fs) + QStringLiteral(" movimientos");
}

QString TextoRestriccion(const host::TQbeRestriccion& restriccion,
                         const std::function<QString(const QString&)>& etiqueta) {
  if (restriccion.Vacia()) return {};
  QStringList partes;
  for (const host::TQbeCondicion& c : restriccion.Condiciones()) {
    // Without a label function the column's own name is shown.
    partes << host::DescribirCondicion(c, etiqueta ? etiqueta(c.Campo) : c.Campo, true);
  }
  return QStringLiteral("Restricción: ") + partes.join(QStringLiteral(" y "));
}

TCorrida CorrerProceso(TDtmNmDelvo& generador, TDtmGnLibre* libre) {
  // On a fresh installation the module's own folder is not there yet.
  generator::CrearCarpetaTrabajoSiFalta(generador.PathArchivoSalida());
  const rtl::TDateTime t0 = rtl::Now();
  // The report's run starts only after the folder exists, so a failure to create it leaves no run
  // open in the report.
  if (libre) libre->IniciarCorridaRpt(t0);
  try {
    generador.IniciarProceso();
  } catch (const rtl::Exception& e) {
    // The report's run is ended with the message first, then the same exception goes on to the
    // caller, who gets no TCorrida.
    if (libre) libre->TerminarCorridaRpt(e.Message());
    throw;
  }
  TCorrida c;
  c.Resultado = ResultadoDelProceso(generador.ContinuarProceso(), generador.HuboError());
  if (libre) {
    libre->TerminarCorridaRpt(TextoResultado(c.Resultado));
    std::vector<gnlibre::TCausaError> advertencias;
    for (const generator::TCausaError& a : generador.Corrida().Advertencias)
      advertencias.push_back({a.Causa, static_cast<int>(a.Cantidad)});
    libre->AdvertenciasCorridaRpt(advertencias);
  }
  // Taken last, so the span, counted in days, includes the time spent on ending the report's run.
  c.Duracion = rtl::Now() - t0;
  return c;
}

TResultadoProceso ResultadoDelProceso(bool continuarProceso, bool huboError) {
  // An abort outranks errors: with continuarProceso false and huboError true the result is
  // Abortado.
  if (!continuarProceso) return TResultadoProceso::Abortado;
  if (huboError) return TResultadoProceso::ConErrores;
  return TResultadoProceso::Exitoso;
}

QString TextoResultado(TResultadoProceso resultado) {
  switch (resultado) {
    case TResultadoProceso::Abortado:
      return QStringLiteral("Proceso Abortado");
    case TResultadoProceso::ConErrores:
      return QStringLiteral("Proceso Terminado con Errores");
    case TResultadoProceso::Exitoso:
      break;
  }
  return QStringLiteral("Proceso Terminado Exitosamente");
}

QString DuracionTexto(rtl::TDateTime span, const rtl::FormatSettings& fs) {
  // A local clock put back during the run gives a negative span: shown as zero, as the
  // progress window shows it, not as the time of day of a negative date.
  if (span < 0) span = 0;
  // The span is a fraction of a day formatted as a time of day: 90 seconds are 90/86400 and show
  // as 0h:01m:30s:000ms where the time separator is a colon.
  return rtl::FormatDateTime(QStringLiteral("h\"h\":nn\"m\":ss\"s\":zzz\"ms\""), span, fs);
}

QStringList TextoCarpetaYErrores(const QString& carpeta, std::optional<TCuentasCorrida> cuentas,
                                 const rtl::FormatSettings& fs) {
  QStringList l{QStringLiteral("Carpeta de salida: ") + QDir::toNativeSeparators(carpeta)};
  const auto cuenta = [&fs](std::int64_t n) {
    return rtl::FormatFloat(QStringLiteral("#,##0"), static_cast<double>(n), fs);
  };
  // Without counts the list holds the folder line alone, rather than zeros that nobody counted.
  if (cuentas)
    l << QStringLiteral("Errores: %1; advertencias: %2")
             .arg(cuenta(cuentas->Errores), cuenta(cuentas->Advertencias));
  return l;
}

QString MensajeResultado(TResultadoProceso resultado, rtl::TDateTime span,
                         const rtl::FormatSettings& fs, const QStringList& totalesPorArchivo) {
  QString m = TextoResultado(resultado) + QStringLiteral("\r\n") + QStringLiteral("Tiempo de ") +
              QStringLiteral("Ejecución: ") + DuracionTexto(span, fs);
  // An empty list adds nothing, not even the blank line.
  if (!totalesPorArchivo.isEmpty())
    m += QStringLiteral("\r\n\r\n") + totalesPorArchivo.join(QStringLiteral("\r\n"));
  return m;
}

}  // namespace process_form
