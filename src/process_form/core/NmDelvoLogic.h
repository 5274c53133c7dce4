#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>

// The process form's logic without its window: the rate field's key filter and check, and
// the outcome of a run with its duration. The window and the command line share these, so
// both speak with the same words.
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

enum class TResultadoProceso { Exitoso, ConErrores, Abortado };

// Aborted when the generator's ContinuarProceso is false, else with errors when HuboError.
TResultadoProceso ResultadoDelProceso(bool continuarProceso, bool huboError);

// "Proceso Terminado Exitosamente", "Proceso Terminado con Errores", "Proceso Abortado".
QString TextoResultado(TResultadoProceso resultado);

// The span as h"h":nn"m":ss"s":zzz"ms" with the locale's time separator; whole days are
// not shown (25 h 3 min gives 1h:03m:00s:000ms); a negative span is shown as zero.
QString DuracionTexto(rtl::TDateTime span, const rtl::FormatSettings& fs);

// Outcome text, CR LF, "Tiempo de Ejecución: " and the duration.
QString MensajeResultado(TResultadoProceso resultado, rtl::TDateTime span,
                         const rtl::FormatSettings& fs);

}  // namespace process_form
