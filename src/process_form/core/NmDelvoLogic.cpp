#include "process_form/core/NmDelvoLogic.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

namespace process_form {

QString MensajeValorDolarInvalido() {
  return QStringLiteral("No ha escrito un valor de Pesos por Dolar valido.") +
         QStringLiteral("\r\n") +
         QStringLiteral("Debe escribir el valor de la tasa de cambio del Dolar");
}

QChar FiltrarTeclaValorDolar(QChar key, const rtl::FormatSettings& fs) {
  const char16_t c = key.unicode();
  // The set is one of single-byte characters: anything above 255 never belongs to it.
  if (c > 255) return QChar(0);
  if (c >= u'0' && c <= u'9') return key;
  if (fs.DecimalSeparator.unicode() <= 255 && key == fs.DecimalSeparator) return key;
  return QChar(0);
}

double ConvertirValorDolar(const QString& text, const rtl::FormatSettings& fs) {
  double value = 0;
  if (!rtl::TryStrToFloat(text, value, fs)) throw rtl::Exception(MensajeValorDolarInvalido());
  return value;
}

double ValidarValorDolarEscrito(const QString& text, const rtl::FormatSettings& fs) {
  if (text.size() > kLongitudMaximaValorDolar) throw rtl::Exception(MensajeValorDolarInvalido());
  for (const QChar c : text) {
    if (FiltrarTeclaValorDolar(c, fs).isNull()) throw rtl::Exception(MensajeValorDolarInvalido());
  }
  return ConvertirValorDolar(text, fs);
}

TResultadoProceso ResultadoDelProceso(bool continuarProceso, bool huboError) {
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
  return rtl::FormatDateTime(QStringLiteral("h\"h\":nn\"m\":ss\"s\":zzz\"ms\""), span, fs);
}

QString MensajeResultado(TResultadoProceso resultado, rtl::TDateTime span,
                         const rtl::FormatSettings& fs) {
  return TextoResultado(resultado) + QStringLiteral("\r\n") + QStringLiteral("Tiempo de ") +
         QStringLiteral("Ejecución: ") + DuracionTexto(span, fs);
}

}  // namespace process_form
