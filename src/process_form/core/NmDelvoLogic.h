#pragma once

#include "generator/RunRecord.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "process_form/core/ValorDolar.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace host {
class TQbeRestriccion;
}

// The process form's logic without its window: the last run's hint, the grid's line and
// the outcome of a run with its duration (the rate itself is ValorDolar's). The window and the
// command line share these, so both speak with the same words.
class TDtmGnLibre;
class TDtmNmDelvo;

namespace process_form {

// What the run record of the output folder ("ZNmDelvo.json") says of the last run.
struct TUltimaCorrida {
  double Valor = 0;   // "rate"."value"
  QString Tecleado;   // "rate"."typed"
  QDateTime Inicio;   // "started", local time
  QString Resultado;  // "outcome"."code"
};
inline const QString kArchivoRegistroCorrida = generator::NombreRegistroCorrida();
// Nothing when the folder has no record, or the record is not JSON or lacks the start or
// the rate: a hint that cannot be read is simply not given.
std::optional<TUltimaCorrida> LeerUltimaCorrida(const QString& carpeta);
// "Última corrida: 3.950,25 el 24/12/2026 17:40", in the locale's format.
QString TextoUltimaCorrida(const TUltimaCorrida& corrida, const rtl::FormatSettings& fs);

// The line under the grid: "Sin movimientos", "1 movimiento", "300 movimientos".
QString TextoFilas(int filas, const rtl::FormatSettings& fs);
// A restriction in words, each column by its label: "Restricción: Tipo de Contabilización
// = N y Código de Cuenta empieza por 51"; empty when there is none.
QString TextoRestriccion(const host::TQbeRestriccion& restriccion,
                         const std::function<QString(const QString&)>& etiqueta);

enum class TResultadoProceso { Exitoso, ConErrores, Abortado };

// Aborted when the generator's ContinuarProceso is false, else with errors when HuboError.
TResultadoProceso ResultadoDelProceso(bool continuarProceso, bool huboError);

// "Proceso Terminado Exitosamente", "Proceso Terminado con Errores", "Proceso Abortado".
QString TextoResultado(TResultadoProceso resultado);

// The span as h"h":nn"m":ss"s":zzz"ms" with the locale's time separator; whole days are
// not shown (25 h 3 min gives 1h:03m:00s:000ms); a negative span is shown as zero.
QString DuracionTexto(rtl::TDateTime span, const rtl::FormatSettings& fs);

// One run as both fronts start it: the generator's IniciarProceso between the error
// report's start and end of a run (so that its entries sit under the run's header with its
// outcome), timed. A failure that leaves the run ends the report's run with its message and
// reaches the caller.
struct TCorrida {
  TResultadoProceso Resultado = TResultadoProceso::Exitoso;
  rtl::TDateTime Duracion = 0;
};
TCorrida CorrerProceso(TDtmNmDelvo& generador, TDtmGnLibre* libre);

// The lines that say where and what: "Carpeta de salida: /ruta" and, when the run's record
// counts them, "Errores: 1.234; advertencias: 12".
struct TCuentasCorrida {
  std::int64_t Errores = 0;
  std::int64_t Advertencias = 0;
};
QStringList TextoCarpetaYErrores(const QString& carpeta, std::optional<TCuentasCorrida> cuentas,
                                 const rtl::FormatSettings& fs);

// Outcome text, CR LF, "Tiempo de Ejecución: " and the duration; then, when given, a
// blank line and one line per file written (its totals, as the output check gives them).
QString MensajeResultado(TResultadoProceso resultado, rtl::TDateTime span,
                         const rtl::FormatSettings& fs, const QStringList& totalesPorArchivo = {});

}  // namespace process_form
