#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

// The rate in pesos per dollar as both fronts read it: one way only, in the locale in
// effect. A text that another locale would read otherwise ("3950.25" under es_CO, "3950,25"
// under en_US) is refused, never reshaped into a number a hundred times off.
namespace process_form {

// The rate field holds at most this many characters.
inline constexpr int kLongitudMaximaValorDolar = 13;

// "No ha escrito un valor de Pesos por Dolar valido." CR LF "Debe escribir el valor de la
// tasa de cambio del Dolar".
QString MensajeValorDolarInvalido();

// "Escriba la tasa como 3950,25 o 3.950,25 (configuración regional es_CO)": the form the
// locale expects, with an example in its own separators.
QString FormaEsperadaTasa(const rtl::FormatSettings& fs);
// MensajeValorDolarInvalido, CR LF and FormaEsperadaTasa: what the window shows.
QString MensajeTasaNoValida(const rtl::FormatSettings& fs);

// The rate when the text is one in the locale: digits, at most one decimal separator with
// digits on both sides, and group separators only every three digits of the whole part
// ("3.950,25" and "3950,25" under es_CO). Nothing otherwise.
std::optional<double> LeerTasa(const QString& text, const rtl::FormatSettings& fs);

// The key filter of the rate field: digits and the locale's decimal and group separators
// pass (a misplaced separator is refused when the rate is read, not dropped while typing);
// any other character (control characters and codes above 255 included) becomes the null
// character, which the field discards.
QChar FiltrarTeclaValorDolar(QChar key, const rtl::FormatSettings& fs);

// The rate as Accept reads it (LeerTasa); a text that is no rate (the empty text included)
// raises rtl::Exception with MensajeValorDolarInvalido(). No range test: zero passes.
double ConvertirValorDolar(const QString& text, const rtl::FormatSettings& fs);

// The rate as typed in full at once (the command line): at most kLongitudMaximaValorDolar
// characters, and then ConvertirValorDolar; the same message otherwise.
double ValidarValorDolarEscrito(const QString& text, const rtl::FormatSettings& fs);

// What a paste or a drop puts into the rate field: the text without the blanks around it
// when every character of it passes the key filter; empty otherwise, so that a text that is
// no rate is refused whole rather than reshaped ("$ 3,950.25" does not become "3,95025").
QString TextoPegadoValorDolar(const QString& text, const rtl::FormatSettings& fs);

// The rate as the run will use it, in the locale's format ("1 USD = 3.950,25 COP"); empty
// when the text is no rate.
QString TasaComoSeUsara(const QString& text, const rtl::FormatSettings& fs);

// A rate or an amount with thousands grouped, two decimals at least and what more the user
// typed ("3.950,25"), and a run's start ("24/12/2026 17:40"), in the locale's format.
QString ImporteTasa(double valor, const rtl::FormatSettings& fs);
QString MomentoCorrida(const QDateTime& momento, const rtl::FormatSettings& fs);

// --- The rate against the last committed run's

// How far, as a fraction, a rate may move from the last committed run's before it must be
// confirmed: ZNM_RATE_CHANGE (a percentage, "10" by default); an unreadable setting gives
// the default.
double UmbralCambioTasa();

// The last committed run's rate and start, when the new rate differs from it by more than
// `umbral` (a fraction of the last rate). Nothing for the first run into a folder.
struct TCambioTasa {
  double Anterior = 0;
  QDateTime Inicio;  // local time
  double Nueva = 0;
};
std::optional<TCambioTasa> CambioDeTasa(const QString& carpeta, double nueva, double umbral);

// "La tasa 3.950,25 difiere en más del 10 % de la de la última corrida (3.500,00, del
// 24/12/2026 17:40)." in the locale's format.
QString TextoCambioTasa(const TCambioTasa& cambio, double umbral, const rtl::FormatSettings& fs);

}  // namespace process_form
