#pragma once

#include "generator/MovementColumns.h"

#include <QString>

#include <cstdint>

// The checks a movement passes before it becomes a detail line, and the texts of their error
// entries: a value is written as the database holds it, or its movement is an error naming
// the movement and the field.
namespace generator {

// The kinds of failure of one field, as the cause of its entries begins.
inline constexpr char kFaltaCampo[] = "Movimiento sin ";
inline constexpr char kCaracterNoPermitido[] = "Carácter no permitido en ";
inline constexpr char kFueraDeRango[] = "Valor fuera de rango en ";
inline constexpr char kMasLargoQueSuColumna[] = "Texto más largo que su columna en ";
inline constexpr char kFueraDeLaPagina[] = "Carácter fuera de la página de códigos en ";
inline constexpr char kNoConvertido[] = "Valor no válido en ";

// The cause of an amount with more than two decimals, which the files round.
inline const QString kMasDeDosDecimales =
    QStringLiteral("Valor con más de dos decimales en Valor Transacción (VAL_TRAN)");
// Whether the amount is not its own rounding to cents (given, or as the files round it).
bool MasDeDosDecimales(double valor, std::int64_t centavos);
bool MasDeDosDecimales(double valor);

// What a movement written as it is may leave for an accountant to see.
enum class TClaseAdvertencia : unsigned {
  Naturaleza,              // neither "D" nor "C"
  CuentaSinConfiguracion,  // an account NM_NCMCO lacks
  SinRelacion,             // a cost-centre account whose centre has no NM_NCRCO row
  OtraEmpresa,             // a company other than the session's
  Decimales,               // more than two decimals (a movement's fault only in a strict run)
  TerceroConDecimales,     // a third party with a fraction, written as its rounding
};
inline constexpr unsigned kClasesAdvertencia = 6;

// "Movimiento sin Código de Cuenta (COD_CUEN)": the kind and the field, its label and name.
QString CausaDeCampo(const char* clase, TColumnaMovimiento columna);
// "; 31 caracteres, la columna admite 30" when the text is longer than the column the suite
// declares for it; empty otherwise.
QString FallaDeAncho(TColumnaMovimiento columna, const QString& texto);
// "; U+4E2D (中) no existe en la página de códigos windows-1252" when the code page lacks a
// character of the text; empty otherwise.
QString FallaDePagina(const QString& texto, const QString& codePage);

}  // namespace generator
