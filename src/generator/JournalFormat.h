#pragma once

// The Tessora flat file's format in one place: its records and their fields in order, the
// amounts and their rounding, the code page. The record writers (texts and bytes) and the
// reader that checks a written file all walk the field lists below, so a field added, taken
// out or moved here changes the three of them together.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace generator {

// The line that opens every journal entry, before its header.
inline constexpr char kMarcaAsiento[] = "*ASIENTO*";
// Every line ends so, the last one too.
inline constexpr char kFinDeLinea[] = "\r\n";
inline constexpr char kSeparador = ',';

// What a field of a record holds.
enum class TCampo : std::uint8_t {
  NumeroAsiento,   // the entry's number within its type, ten digits zero-filled
  CodigoContable,  // the type's code in the headers ("71"), or empty
  FechaAsiento,    // the processing date as yyyy-mm-dd, whatever the locale
  Constante,       // always the field's own text
  Relacion,        // the cost-centre relation code, or kSinRelacion
  Cuenta,          // COD_CUEN as received, never trimmed
  Periodo,         // the processing month: mm, the locale's date separator, yyyy
  NombreTipo,      // the type's name in the detail records ("NOMINA"), or empty
  Pesos,           // VAL_TRAN as an amount
  Dolares,         // the amount in dollars, balanced on the type's last line
  Naturaleza,      // NAT_TRAN as received
  MarcaTercero,    // kSinTercero, which ends the record, or empty and the third party follows
  Tercero,         // COD_TERC as a whole number, halves away from zero
};

struct TDefCampo {
  TCampo Campo;
  const char* Texto = nullptr;  // of a TCampo::Constante
  const char* Nombre = "";      // as a failure of the reader names it
};

inline constexpr TDefCampo kCamposEncabezado[] = {
    {TCampo::NumeroAsiento, nullptr, "número de asiento"},
    {TCampo::CodigoContable, nullptr, "código contable"},
    {TCampo::FechaAsiento, nullptr, "fecha"},
    {TCampo::Constante, "A", "constante A"},
};

inline constexpr TDefCampo kCamposDetalle[] = {
    {TCampo::Relacion, nullptr, "relación de centro de costo"},
    {TCampo::Cuenta, nullptr, "cuenta"},
    {TCampo::Periodo, nullptr, "periodo"},
    {TCampo::NombreTipo, nullptr, "nombre del tipo"},
    {TCampo::Pesos, nullptr, "valor en pesos"},
    {TCampo::Dolares, nullptr, "valor en dólares"},
    {TCampo::Constante, "0", "constante 0"},
    {TCampo::Naturaleza, nullptr, "naturaleza"},
    {TCampo::MarcaTercero, nullptr, "marca de tercero"},
    {TCampo::Tercero, nullptr, "tercero"},
};

// The relation of an account that handles no cost centre.
inline constexpr char kSinRelacion[] = "00.00.000";
// The width the suite declares for a relation code (COD_CREL of NM_NCRCO).
inline constexpr int kAnchoCodigoRelacion = 30;
// The marker of an account that handles no third party; the record ends with it.
inline constexpr char kSinTercero[] = "ND";
// The entry number's width in its header.
inline constexpr int kDigitosAsiento = 10;

// The code page the files are written in when the run is given none: the suite's ANSI code
// page (windows-1252 unless the installation says otherwise).
QString CodePageArchivos();

// --- Amounts

// An amount of the file in cents. Every amount is rounded once, to hundredths, halves away
// from zero judged on the shortest decimal form that reads back as the same double (2.345
// gives 2.35), and written from its cents: "-1234.50", a point whatever the locale.
struct TImporte {
  std::int64_t Centavos = 0;
  // False when the file cannot carry it: not a number, or past 15 digits before the point.
  bool Valido = false;
  // The rounded value as a number, for the messages about it.
  double Redondeado = 0;
};

// An amount in pesos as the file carries it.
TImporte ImporteDe(double valor);
// The dollars of an amount in pesos at `valorDolar` pesos per dollar: the quotient taken to
// double precision, then rounded as every amount is. The files' only dollar rounding: both
// record writers and the balancing take the dollars from here. A zero rate raises
// rtl::EZeroDivide.
TImporte DolaresDe(double pesos, double valorDolar);
// A value rounded to hundredths by the same rule, as a number.
double Redondea(double valor);

// The longest amount text: a sign, 17 digits and the point.
inline constexpr std::size_t kImporteMax = 24;
// The text of an amount held in cents at `out`; returns the end.
char* EscribirImporte(char* out, std::int64_t centavos);
QString TextoCentavos(std::int64_t centavos);
// The cents of an amount text of the file ("-1234.50"); false when it is not one.
bool CentavosDeBytes(QByteArrayView texto, std::int64_t& centavos);
bool CentavosDeTexto(QStringView texto, std::int64_t& centavos);

}  // namespace generator
