#include "process_form/core/NmDelvoLogic.h"

#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "host/core/QbeRestriction.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include <QStringList>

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

QString FiltrarTextoValorDolar(const QString& text, const rtl::FormatSettings& fs) {
  QString out;
  for (const QChar c : text)
    if (!FiltrarTeclaValorDolar(c, fs).isNull()) out += c;
  return out;
}

namespace {

// Thousands grouped, two decimals at least and what more the user typed.
QString Importe(double valor, const rtl::FormatSettings& fs) {
  return rtl::FormatFloat(QStringLiteral("#,##0.00######"), valor, fs);
}

}  // namespace

QString TasaComoSeUsara(const QString& text, const rtl::FormatSettings& fs) {
  double valor = 0;
  if (text.isEmpty() || !rtl::TryStrToFloat(text, valor, fs)) return {};
  return QStringLiteral("1 USD = ") + Importe(valor, fs) + QStringLiteral(" COP");
}

std::optional<TUltimaCorrida> LeerUltimaCorrida(const QString& carpeta) {
  if (carpeta.isEmpty()) return std::nullopt;
  const std::optional<generator::TRegistroCorrida> r = generator::LeerRegistroCorrida(carpeta);
  if (!r) return std::nullopt;
  // A record that lacks its start or its rate gives no hint.
  TUltimaCorrida c;
  c.Inicio = QDateTime::fromString(r->Inicio, Qt::ISODateWithMs);
  if (!c.Inicio.isValid() || !(r->Tasa > 0)) return std::nullopt;
  c.Inicio = c.Inicio.toLocalTime();
  c.Valor = r->Tasa;
  c.Tecleado = r->TasaEscrita;
  c.Resultado = r->Resultado;
  return c;
}

QString TextoUltimaCorrida(const TUltimaCorrida& corrida, const rtl::FormatSettings& fs) {
  const QDate d = corrida.Inicio.date();
  const QTime t = corrida.Inicio.time();
  const rtl::TDateTime inicio =
      rtl::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
  return QStringLiteral("Última corrida: ") + Importe(corrida.Valor, fs) + QStringLiteral(" el ") +
         rtl::FormatDateTime(QStringLiteral("ddddd hh:nn"), inicio, fs);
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
    partes << host::DescribirCondicion(c, etiqueta ? etiqueta(c.Campo) : c.Campo, true);
  }
  return QStringLiteral("Restricción: ") + partes.join(QStringLiteral(" y "));
}

TCorrida CorrerProceso(TDtmNmDelvo& generador, TDtmGnLibre* libre) {
  const rtl::TDateTime t0 = rtl::Now();
  if (libre) libre->IniciarCorridaRpt(t0);
  try {
    generador.IniciarProceso();
  } catch (const rtl::Exception& e) {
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
  c.Duracion = rtl::Now() - t0;
  return c;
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
                         const rtl::FormatSettings& fs, const QStringList& totalesPorArchivo) {
  QString m = TextoResultado(resultado) + QStringLiteral("\r\n") + QStringLiteral("Tiempo de ") +
              QStringLiteral("Ejecución: ") + DuracionTexto(span, fs);
  if (!totalesPorArchivo.isEmpty())
    m += QStringLiteral("\r\n\r\n") + totalesPorArchivo.join(QStringLiteral("\r\n"));
  return m;
}

}  // namespace process_form
