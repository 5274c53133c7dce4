#include "general_library/UGnLibre.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"

#include <cmath>
#include <cstdio>

namespace {

// Plain digits of a whole, non-negative value (no grouping, no exponent), whatever its size.
QString WholeDigits(long double whole) {
  if (whole < 18446744073709551616.0L) {
    return QString::number(static_cast<unsigned long long>(whole));
  }
  // The largest extended value has 4933 digits.
  char buffer[4940];
  const int size = std::snprintf(buffer, sizeof buffer, "%.0Lf", whole);
  if (size <= 0 || static_cast<size_t>(size) >= sizeof buffer) return {};
  return QString::fromLatin1(buffer, size);
}

}  // namespace

QString TDtmGnLibre::CorregirLongitud(std::int16_t pSmLongitud, const QString& pStCadena,
                                      QChar pChTruncamiento, QChar pChRelleno,
                                      QChar pChJustificacion) {
  const qsizetype length = pStCadena.size();
  if (length == pSmLongitud) return pStCadena;
  // QString::left/right take a negative count as "everything": a length of zero or less
  // must give nothing, as a cut to no characters does.
  if (pSmLongitud <= 0) return {};

  if (length > pSmLongitud) {
    if (pChTruncamiento == u'D') return pStCadena.left(pSmLongitud);
    if (pChTruncamiento == u'I') return pStCadena.right(pSmLongitud);
    return {};
  }

  const qsizetype fill = pSmLongitud - length;
  if (pChJustificacion != u'D' && pChJustificacion != u'I') return {};
  // Built in place: this runs once per record of large files.
  QString result(pSmLongitud, Qt::Uninitialized);
  QChar* out = result.data();
  const QChar* text = pStCadena.constData();
  if (pChJustificacion == u'D') {
    std::fill(out, out + fill, pChRelleno);
    std::copy(text, text + length, out + fill);
  } else {
    std::copy(text, text + length, out);
    std::fill(out + length, out + pSmLongitud, pChRelleno);
  }
  return result;
}

QString TDtmGnLibre::FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                     std::int16_t pSmDecimales) {
  if (!std::isfinite(pExNumero)) {
    throw rtl::EMathError(QStringLiteral("Valor no válido en FormatearNumero: %1")
                              .arg(static_cast<double>(pExNumero)));
  }
  const int decimals = pSmDecimales > 0 ? pSmDecimales : 0;
  // The power of ten is a 32-bit float, as it always was: from 11 decimals on it is not
  // exact, and past 38 it does not exist. A negative count gives a power below one, so the
  // fraction rounds to nothing and the whole part is written as it is.
  const float power = std::pow(10.0f, static_cast<float>(pSmDecimales));
  if (std::isinf(power)) {
    throw rtl::EMathError(
        QStringLiteral("Número de decimales fuera de rango en FormatearNumero: %1")
            .arg(pSmDecimales));
  }

  // Work on the magnitude and put one sign in front: the fraction of a negative value would
  // otherwise bring a minus of its own into the decimals, and -0.5 would lose its sign.
  const bool negative = std::signbit(pExNumero);
  const long double magnitude = std::fabs(pExNumero);
  long double whole = std::trunc(magnitude);
  const long double scaled = (magnitude - whole) * static_cast<long double>(power);
  // The pattern "0" on the double: halves away from zero.
  long double rounded = std::round(static_cast<double>(scaled));

  QString decimalText;
  if (decimals > 0) decimalText = WholeDigits(rounded);
  // A rounding that reaches a whole unit (0.999 to two decimals is 100 hundredths) carries
  // into the integer part; cutting "100" to "10" would write 0,10.
  const bool carry = decimals == 0 ? rounded >= 1 : decimalText.size() > decimals;
  if (carry) {
    whole += 1;
    rounded = 0;
    decimalText = QString(decimals, u'0');
  } else if (decimals > 0) {
    decimalText =
        CorregirLongitud(static_cast<std::int16_t>(decimals), decimalText, u'D', u'0', u'D');
  }

  QString result;
  result.reserve(24 + decimals + pStSeparador.size());
  // No minus for a value that is written as all zeros.
  if (negative && (whole != 0 || rounded != 0)) result += u'-';
  result += WholeDigits(whole);
  // The separator goes in whatever the count of decimals: with none it closes the number.
  result += pStSeparador;
  result += decimalText;
  return result;
}

QString TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) {
  // The flat files want a decimal point, whatever the user's locale says. A decimal comma
  // is the usual case; a locale with some other separator gets its point as well.
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  QString text = rtl::FloatToStr(static_cast<double>(PExValFlot), fs);
  const QChar separator = fs.DecimalSeparator == u'.' ? QChar(u',') : fs.DecimalSeparator;
  const qsizetype at = text.indexOf(separator);
  if (at >= 0) text[at] = u'.';
  return text;
}

long double TDtmGnLibre::FormatearFloat(const QString& pStFormato, long double pExNumero) {
  return rtl::StrToFloat(rtl::FormatFloat(pStFormato, static_cast<double>(pExNumero)));
}

QString TDtmGnLibre::FormatFloatDef(const QString& Format, const rtl::Variant& Value,
                                    long double Default) {
  if (EsNumero(Value)) return rtl::FormatFloat(Format, Value.ToDouble());
  return rtl::FormatFloat(Format, static_cast<double>(Default));
}

QString TDtmGnLibre::FormatearFecha(rtl::TDateTime pTDFecha, const QString& pStFormato) {
  // Callers write the pattern in capitals as often as not; quoted text is lowered too.
  return rtl::FormatDateTime(pStFormato.toLower(), pTDFecha);
}

bool TDtmGnLibre::EsNumero(const rtl::Variant& pVrNumero) noexcept {
  try {
    static_cast<void>(pVrNumero.ToDouble());
    return true;
  } catch (...) {
    return false;
  }
}

bool TDtmGnLibre::EsFecha(const rtl::Variant& pVrFecha) {
  // A text that is no date fails as a variant conversion (rtl::EVariantError), like a null
  // or a value of the wrong type; only those mean "not a date". Anything else is a fault
  // the caller must see.
  try {
    static_cast<void>(pVrFecha.ToDateTime());
    return true;
  } catch (const rtl::EVariantError&) {
    return false;
  }
}
