#include "general_library/UGnLibre.h"

#include "platform/rtl/Exception.h"

#include <cmath>

// Payroll amounts depend on the exact precision of every step here: the power of ten is a
// single, the quotient of RedondearValor a double, everything else extended.

namespace {

// Whole part toward zero, kept as a float; the fraction keeps the value's sign.
long double Whole(long double v) { return std::trunc(v); }
long double Fraction(long double v) { return v - std::trunc(v); }

}  // namespace

long double TDtmGnLibre::RedondearFloat(long double pExNumero, std::int16_t pSmPotenciaDiez) {
  const float potencia =
      static_cast<float>(std::pow(10.0L, static_cast<long double>(pSmPotenciaDiez)));
  // The platform refused a power that does not fit a single instead of going on with an
  // infinity (and a result of 0 times infinity).
  if (std::isinf(potencia))
    throw rtl::EMathError(QStringLiteral("Desbordamiento de punto flotante"));
  long double cociente = rtl::Divide(pExNumero, static_cast<long double>(potencia));
  cociente = Fraction(cociente) >= 0.5L ? Whole(cociente) + 1 : Whole(cociente);
  return cociente * static_cast<long double>(potencia);
}

long double TDtmGnLibre::RedondearValor(long double pNumeroARedondear,
                                        std::int32_t pNumeroDeRedondeo,
                                        TTipoRedondeo pTipoRedondeo) {
  double cociente = static_cast<double>(
      rtl::Divide(pNumeroARedondear, static_cast<long double>(pNumeroDeRedondeo)));
  const double fraccion = cociente - std::trunc(cociente);
  if (fraccion > 0) {
    switch (pTipoRedondeo) {
      case trNormal:
        cociente = fraccion >= 0.5 ? std::trunc(cociente) + 1 : std::trunc(cociente);
        break;
      case trPorArriba:
        cociente = std::trunc(cociente) + 1;
        break;
      case trPorAbajo:
        cociente = std::trunc(cociente);
        break;
    }
  }
  return static_cast<long double>(pNumeroDeRedondeo) * static_cast<long double>(cociente);
}

long double TDtmGnLibre::RedondearVenez(long double pExNumero) {
  long double valor = pExNumero;
  // A value beyond a 64-bit integer has no cents to raise; the platform's truncation
  // would fail there, so such a value only goes through the final rounding.
  if (std::fabs(pExNumero) < 9.2e18L) {
    const long double entero = static_cast<long double>(static_cast<std::int64_t>(pExNumero));
    const long double centavos = (pExNumero - entero) * 100;
    const double resto = static_cast<double>(Fraction(centavos));
    // The tenth of a cent in double precision, ties to even as the platform's Round did:
    // 0.45 of a cent gives 4.5 and so 4, and is not raised.
    const double decima = std::nearbyint(resto * 10.0);
    if (decima >= 5) valor = entero + (Whole(centavos) + 1) / 100;
  }
  const long double potencia = 100;
  const long double escalado = valor * potencia;
  return (Whole(escalado) + Whole(Fraction(escalado) * 2)) / potencia;
}

TArrayVar TDtmGnLibre::IntersecRangNum(const rtl::Variant& pVrRango1Izq,
                                       const rtl::Variant& pVrRango1Der,
                                       const rtl::Variant& pVrRango2Izq,
                                       const rtl::Variant& pVrRango2Der) {
  const rtl::Variant& izquierda = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
  const rtl::Variant& derecha = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
  if (izquierda <= derecha) return TArrayVar{izquierda, derecha};
  return TArrayVar{rtl::Variant::Null(), rtl::Variant::Null()};
}
