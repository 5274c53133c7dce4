/*
 * Turns the typed exchange rate into a number, filters what is typed or pasted, and warns when a
 * rate strays far from the last run's. LeerTasa is the one parser: the validating functions throw
 * where it gives nothing, and TasaComoSeUsara returns an empty text instead. ImporteTasa and
 * MomentoCorrida format rates and moments here and for the last run's hint. CambioDeTasa compares
 * a new rate with the one LeerUltimaCorrida finds, and TextoCambioTasa words the difference.
 */
#include "process_form/core/ValorDolar.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"
#include "process_form/core/NmDelvoLogic.h"

#include <cmath>

namespace process_form {

QString MensajeValorDolarInvalido() {
  return QStringLiteral("No ha escrito un valor de Pesos por Dolar valido.") +
         QStringLiteral("\r\n") +
         QStringLiteral("Debe escribir el valor de la tasa de cambio del Dolar");
}

QString FormaEsperadaTasa(const rtl::FormatSettings& fs) {
  const QString decimal = QStringLiteral("3950") + fs.DecimalSeparator + QStringLiteral("25");
  QString t = QStringLiteral("Escriba la tasa como ") + decimal;
  // The grouped example appears only when the locale has a separate thousands separator, the same
  // condition under which LeerTasa accepts groups.
  if (!fs.ThousandSeparator.isNull() && fs.ThousandSeparator != fs.DecimalSeparator)
    t += QStringLiteral(" o 3") + fs.ThousandSeparator + QStringLiteral("950") +
         fs.DecimalSeparator + QStringLiteral("25");
  if (!fs.Name.isEmpty()) t += QStringLiteral(" (configuración regional %1)").arg(fs.Name);
  return t;
}

QString MensajeTasaNoValida(const rtl::FormatSettings& fs) {
  return MensajeValorDolarInvalido() + QStringLiteral("\r\n") + FormaEsperadaTasa(fs);
}

// With "," for decimals and "." for thousands, "3.950,25" splits into "3.950" and "25", the groups
// "3" and "950" join, and "3950.25" is converted. Empty text, ",25", "3950," and a second decimal
// separator give nothing.
std::optional<double> LeerTasa(const QString& text, const rtl::FormatSettings& fs) {
  const QChar decimal = fs.DecimalSeparator;
  // If both separators are the same character it counts as the decimal one, and grouping is off.
  const QChar grupo = fs.ThousandSeparator != decimal ? fs.ThousandSeparator : QChar();
  const qsizetype coma = text.indexOf(decimal);
  if (coma >= 0 && text.indexOf(decimal, coma + 1) >= 0) return std::nullopt;
  const QString entera = coma < 0 ? text : text.left(coma);
  const QString fraccion = coma < 0 ? QString() : text.mid(coma + 1);
  if (entera.isEmpty() || (coma >= 0 && fraccion.isEmpty())) return std::nullopt;
  const auto digitos = [](const QString& s) {
    if (s.isEmpty()) return false;
    // Only the ASCII digits pass, so signs, spaces, exponents and digits of other scripts are
    // refused.
    for (const QChar c : s)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
  };
  if (!digitos(fraccion) && coma >= 0) return std::nullopt;
  // Groups: the first of one to three digits, every other of exactly three.
  const QStringList grupos = grupo.isNull() ? QStringList{entera} : entera.split(grupo);
  QString numero;
  for (qsizetype i = 0; i < grupos.size(); ++i) {
    const QString& g = grupos[i];
    if (!digitos(g)) return std::nullopt;
    // A number without separators may have any length, but "39.50" with "." for thousands is
    // refused because its last group has two digits, not read as 3950 or 39.5.
    if (grupos.size() > 1 && (i == 0 ? g.size() > 3 : g.size() != 3)) return std::nullopt;
    numero += g;
  }
  if (coma >= 0) numero += QLatin1Char('.') + fraccion;
  bool ok = false;
  const double valor = numero.toDouble(&ok);
  if (!ok || !std::isfinite(valor)) return std::nullopt;
  return valor;
}

QChar FiltrarTeclaValorDolar(QChar key, const rtl::FormatSettings& fs) {
  const char16_t c = key.unicode();
  // The set is one of single-byte characters: anything above 255 never belongs to it.
  if (c > 255) return QChar(0);
  if (c >= u'0' && c <= u'9') return key;
  if (key == fs.DecimalSeparator || key == fs.ThousandSeparator) return key;
  return QChar(0);
}

double ConvertirValorDolar(const QString& text, const rtl::FormatSettings& fs) {
  const std::optional<double> valor = LeerTasa(text, fs);
  if (!valor) throw rtl::Exception(MensajeValorDolarInvalido());
  return *valor;
}

double ValidarValorDolarEscrito(const QString& text, const rtl::FormatSettings& fs) {
  // The length is checked before parsing, so an overlong text is refused even if it is a valid
  // number.
  if (text.size() > kLongitudMaximaValorDolar) throw rtl::Exception(MensajeValorDolarInvalido());
  return ConvertirValorDolar(text, fs);
}

QString TextoPegadoValorDolar(const QString& text, const rtl::FormatSettings& fs) {
  const QString t = text.trimmed();
  // A paste is taken whole or not at all: one unacceptable character, even a space inside, gives
  // an empty text.
  for (const QChar c : t)
    if (FiltrarTeclaValorDolar(c, fs).isNull()) return {};
  return t;
}

QString ImporteTasa(double valor, const rtl::FormatSettings& fs) {
  // Shows at least two decimals and at most eight.
  return rtl::FormatFloat(QStringLiteral("#,##0.00######"), valor, fs);
}

QString MomentoCorrida(const QDateTime& momento, const rtl::FormatSettings& fs) {
  const QDate d = momento.date();
  const QTime t = momento.time();
  const rtl::TDateTime m =
      rtl::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0);
  return rtl::FormatDateTime(QStringLiteral("ddddd hh:nn"), m, fs);
}

QString TasaComoSeUsara(const QString& text, const rtl::FormatSettings& fs) {
  const std::optional<double> valor = LeerTasa(text, fs);
  if (!valor) return {};
  return QStringLiteral("1 USD = ") + ImporteTasa(*valor, fs) + QStringLiteral(" COP");
}

double UmbralCambioTasa() {
  constexpr double kPorDefecto = 0.10;
  const QString texto = qEnvironmentVariable("ZNM_RATE_CHANGE").trimmed();
  if (texto.isEmpty()) return kPorDefecto;
  bool ok = false;
  // The variable is a percentage with a decimal point in any locale: "12.5" gives 0.125, while
  // "12,5" does not parse and falls back to 0.10. Zero is accepted and makes every difference
  // count.
  const double porcentaje = texto.toDouble(&ok);
  if (!ok || !std::isfinite(porcentaje) || porcentaje < 0) return kPorDefecto;
  return porcentaje / 100.0;
}

std::optional<TCambioTasa> CambioDeTasa(const QString& carpeta, double nueva, double umbral) {
  const std::optional<TUltimaCorrida> ultima = LeerUltimaCorrida(carpeta);
  if (!ultima) return std::nullopt;
  // The margin is relative to the last rate and includes its limit: after 4000 with a threshold of
  // 0.10, 4400 passes in silence and 4401 is reported.
  if (std::fabs(nueva - ultima->Valor) <= umbral * ultima->Valor) return std::nullopt;
  return TCambioTasa{ultima->Valor, ultima->Inicio, nueva};
}

// The threshold must be the one given to CambioDeTasa, since the text quotes it; 0.10 is shown as
// 10.
QString TextoCambioTasa(const TCambioTasa& cambio, double umbral, const rtl::FormatSettings& fs) {
  return QStringLiteral(
             "La tasa %1 difiere en más del %2 % de la de la última corrida (%3, del "
             "%4).")
      .arg(ImporteTasa(cambio.Nueva, fs),
           rtl::FormatFloat(QStringLiteral("0.##"), umbral * 100, fs),
           ImporteTasa(cambio.Anterior, fs), MomentoCorrida(cambio.Inicio, fs));
}

}  // namespace process_form
