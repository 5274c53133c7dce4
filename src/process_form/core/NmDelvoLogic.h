#pragma once

#include "generator/RunRecord.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace host {
class TQbeRestriccion;
}

// The process form's logic without its window: the rate field's key filter and check, and
// the outcome of a run with its duration. The window and the command line share these, so
// both speak with the same words.
class TDtmGnLibre;
class TDtmNmDelvo;

namespace process_form {

// The rate field holds at most this many characters.
inline constexpr int kLongitudMaximaValorDolar = 13;

// "No ha escrito un valor de Pesos por Dolar valido." CR LF "Debe escribir el valor de la
// tasa de cambio del Dolar".
QString MensajeValorDolarInvalido();

// The key filter of the rate field: digits and the locale's decimal separator pass; any
// other character (control characters and codes above 255 included) becomes the null
// character, which the field discards.
QChar FiltrarTeclaValorDolar(QChar key, const rtl::FormatSettings& fs);

// The rate as Accept reads it: the text converted with the locale's number format; any
// failure (the empty text included) raises rtl::Exception with MensajeValorDolarInvalido().
// No range test: zero passes.
double ConvertirValorDolar(const QString& text, const rtl::FormatSettings& fs);

// The rate as typed in full at once (the command line): only what the key filter lets
// through, at most kLongitudMaximaValorDolar characters, and then ConvertirValorDolar; the
// same message otherwise.
double ValidarValorDolarEscrito(const QString& text, const rtl::FormatSettings& fs);

// The characters of a text that the key filter lets through, in order: what a paste or a
// drop puts into the rate field.
QString FiltrarTextoValorDolar(const QString& text, const rtl::FormatSettings& fs);

// The rate as the run will use it, in the locale's format ("1 USD = 3.950,25 COP"), so that
// a separator the field dropped shows before the run; empty when the text is no rate.
QString TasaComoSeUsara(const QString& text, const rtl::FormatSettings& fs);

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

// Outcome text, CR LF, "Tiempo de Ejecución: " and the duration; then, when given, a
// blank line and one line per file written (its totals, as the output check gives them).
QString MensajeResultado(TResultadoProceso resultado, rtl::TDateTime span,
                         const rtl::FormatSettings& fs, const QStringList& totalesPorArchivo = {});

}  // namespace process_form
