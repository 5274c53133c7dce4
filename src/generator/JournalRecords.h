#pragma once

#include "generator/AccountingTypes.h"
#include "generator/JournalFormat.h"
#include "generator/MovementColumns.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FastFormat.h"
#include "platform/rtl/FormatSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// The journal-entry records of the Tessora flat file: marker and header of an entry, the
// detail record of a movement, amount texts, and the byte form of a type's file. Kept free
// of datasets so that every character can be checked on its own; TDtmNmDelvo feeds them
// the current movement and its account rules.
namespace generator {

// The fields of one payroll accounting movement as the movement dataset gives them
// (a null field reads as zero or the empty text, as the dataset's As... accessors do, and
// is marked in Nulos).
struct TMovimiento {
  std::int16_t COD_EMPR = 0;
  std::int16_t COD_CONT = 0;
  QString TIP_CONT;
  rtl::TDateTime FEC_PROC = 0;
  QString COD_CUEN;  // as received: never trimmed
  double VAL_TRAN = 0;
  QString NAT_TRAN;
  double COD_TERC = 0;
  std::int16_t COD_CCOS = 0;
  std::uint32_t Nulos = 0;  // bit i: column i of kColumnasMovimiento was null

  bool Nulo(TColumnaMovimiento c) const { return (Nulos >> Indice(c)) & 1u; }
  void MarcarNulo(TColumnaMovimiento c) { Nulos |= 1u << Indice(c); }
  // bit i: column i held more than its field's 16 bits
  std::uint32_t FueraDeRango = 0;
  bool Cabe(TColumnaMovimiento c) const { return !((FueraDeRango >> Indice(c)) & 1u); }
  void MarcarFueraDeRango(TColumnaMovimiento c) { FueraDeRango |= 1u << Indice(c); }
};

// The per-account rules and the relation look-up the detail record asks, in the order it
// asks them. Any of them may fail with an rtl::Exception; the record is then not built.
class IReglasCuenta {
 public:
  virtual ~IReglasCuenta() = default;
  virtual bool ManejaCentroDeCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                   const QString& pStCodCuen) = 0;
  virtual bool ManejaTercero(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                             const QString& pStCodCuen) = 0;
  virtual QString CodigoRelacionCentroCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                            std::int16_t pSmCodCcos) = 0;
};

// The type name of its detail records, the type compared without regard to case; empty for
// a type the files do not know.
QString NombreTipoContabilizacion(const QString& tipo);
// The code of its entry headers, the type compared exactly; empty otherwise.
QString CodigoContableTipo(const QString& tipo);
// The name a type's file carries, the type compared without regard to case; empty otherwise.
QString NombreArchivoDeTipo(const QString& tipo);
// The flat file of a type in its folder: "ZNmDelvo - " + NombreArchivoDeTipo + ".txt".
QString NombreArchivoPlano(const QString& tipo);
// Whether a name has the form of the flat files ("ZNmDelvo - *.txt"), a type's or not, and
// that form as an import names it.
bool TieneNombreDeArchivoPlano(const QString& nombre);
QString PatronArchivosPlanos();
// The flat files of every type the files know, each once, in the table's order.
QStringList NombresArchivosPlanos();

// Whether a text can be a field of the file: no field separator, no line break, no other
// control character; `ascii`, when given and the text can be, tells whether it is plain ASCII.
bool CampoValido(const QString& campo, bool* ascii = nullptr);

// "," and the field appended.
void AgregarCampo(QString& registro, const QString& campo);

// The marker line, CR LF, then the entry's header: its number in ten zero-filled digits, the
// type's code, the date as yyyy-mm-dd whatever the locale, and "A".
QString EncabezadoAsiento(std::int32_t codigoAsiento, const QString& tipoActual,
                          rtl::TDateTime fecProc, const rtl::FormatSettings& fs);

// A detail record built for a movement, with what the type's totals and its balancing need.
// The text path fills Texto; the byte path writes the record into the caller's bytes.
struct TDetalle {
  QString Texto;
  qsizetype PosicionDolares = 0;  // where the dollar amount starts in the record
  qsizetype LongitudDolares = 0;
  std::int64_t CentavosPesos = 0;
  std::int64_t CentavosDolares = 0;
  bool Debito = false;   // nature "D", exactly
  bool Credito = false;  // nature "C", exactly
};

// The detail record of a movement. Both account rules are asked before anything is counted,
// so a record that fails leaves no trace in the type's totals. A zero rate raises
// rtl::EZeroDivide; a relation code that would break the record's fields raises
// rtl::Exception.
TDetalle ConstruirDetalle(const TMovimiento& mov, IReglasCuenta& reglas, double valorDolar,
                          const rtl::FormatSettings& fs);
// The same record written straight as bytes, appended to `destino` (without its line end),
// for the code pages that keep ASCII as one byte each (windows-1252, UTF-8) and locales whose
// separators are ASCII: byte for byte what ConstruirDetalle's text becomes in the file. The
// positions count from where the record starts; a movement that fails leaves `destino` as
// it was.
TDetalle AgregarDetalleBytes(QByteArray& destino, const TMovimiento& mov, IReglasCuenta& reglas,
                             double valorDolar, const rtl::FastSeparators& separadores,
                             const QString& codePage);

// Raises the failure of a text with a character the code page lacks, at `en`.
[[noreturn]] void RaiseUnencodable(QStringView texto, qsizetype en, const QString& codePage);

// A type's records, each followed by CR LF, already in the bytes of the file's code page:
// a million-movement type is held once, as bytes, not as texts and then bytes again.
class TListaRegistros {
 public:
  // An empty code page means CodePageArchivos(), taken now. An unknown code page raises
  // rtl::Exception here, before any record is built.
  explicit TListaRegistros(const QString& codePage = QString());

  // Returns where the record's bytes start.
  qsizetype Add(const QString& registro);
  // A record written in the list's code page by escribir(bytes), straight at the end of the
  // list's bytes; the line end is added here. When escribir raises, the list stays as it was.
  template <class Escribir>
  qsizetype AddBytesInPlace(Escribir&& escribir) {
    const qsizetype inicio = bytes_.size();
    try {
      escribir(bytes_);
    } catch (...) {
      bytes_.truncate(inicio);
      throw;
    }
    const qsizetype fin = bytes_.size();
    bytes_.resize(fin + 2);
    char* const p = bytes_.data() + fin;
    p[0] = '\r';
    p[1] = '\n';
    ++count_;
    return inicio;
  }
  // Puts another record in place of the one that starts at `inicio` (given by Add).
  void Reemplazar(qsizetype inicio, const QString& registro);
  // Puts `bytes` in place of the `longitud` bytes at `desde`.
  void ReemplazarBytes(qsizetype desde, qsizetype longitud, const QByteArray& bytes);
  // Whether the code page writes every ASCII character as that one byte.
  bool AsciiEnUnByte() const { return cp1252_ || utf8_; }
  void Clear();
  // Room for this many bytes ahead, so that a long type is not copied as it grows.
  void Reservar(qsizetype bytes) { bytes_.reserve(bytes); }
  std::int64_t Count() const { return count_; }
  const QByteArray& Bytes() const { return bytes_; }
  const QString& CodePage() const { return codePage_; }

 private:
  void Encode(const QString& registro, QByteArray& out) const;

  QString codePage_;
  bool cp1252_ = false;
  bool utf8_ = false;
  QByteArray bytes_;
  std::int64_t count_ = 0;
};

// Debits and credits in cents.
struct TTotales {
  std::int64_t Debito = 0;
  std::int64_t Credito = 0;
  bool operator==(const TTotales&) const = default;

  // Adds to the debits or the credits; false, and nothing added, when the sum would not fit.
  bool Sumar(bool debito, std::int64_t centavos) {
    std::int64_t& total = debito ? Debito : Credito;
    return !__builtin_add_overflow(total, centavos, &total);
  }
};

// What one accounting type wrote: its entries, detail lines, totals and the cents its last
// debit or credit line took up to balance the dollar column.
struct TResumenTipo {
  QString Tipo;
  std::int64_t Asientos = 0;
  std::int64_t Detalles = 0;
  TTotales Pesos;
  TTotales Dolares;
  std::int64_t Ajuste = 0;
};

// One accounting type's records as the run builds them into its list: entry headers, detail
// records, and at the end the balancing of the dollar column on the type's last debit or
// credit line (whichever movement that was, so that a movement that failed or a nature of
// neither kind never leaves the column unbalanced).
class TRegistrosTipo {
 public:
  TRegistrosTipo(const QString& tipo, TListaRegistros& lista, const rtl::FormatSettings& fs);

  void AgregarEncabezado(std::int32_t codigoAsiento, rtl::TDateTime fecProc);
  // Builds the movement's record and adds it; a failure adds nothing and counts nothing.
  // Returns the cents of pesos the record carries.
  std::int64_t AgregarDetalle(const TMovimiento& mov, IReglasCuenta& reglas, double valorDolar);
  // The last debit or credit line takes up the difference of the dollar credits and debits.
  void Balancear();
  const TResumenTipo& Resumen() const { return resumen_; }

 private:
  TListaRegistros& lista_;
  const rtl::FormatSettings& fs_;
  rtl::FastSeparators separadores_;
  bool bytes_;
  TResumenTipo resumen_;
  // Counts the detail in the totals; raises, counting nothing, when they would not fit.
  void SumarTotales(const TDetalle& d);
  void Agregado(TDetalle&& d, qsizetype inicio);

  TDetalle ultimo_;  // the last debit or credit line
  qsizetype ultimoInicio_ = -1;
};

// --- Reading a file back

// One section of a file: the entries of one accounting type, numbered from 1.
struct TSeccionPlano {
  QString CodigoContable;  // header code of its entries: a type's code, or empty
  QString NombreTipo;      // type name of its detail lines (empty when it has none)
  std::int64_t Asientos = 0;
  std::int64_t Detalles = 0;
  TTotales Pesos;
  TTotales Dolares;
};

struct TPlanoLeido {
  std::vector<TSeccionPlano> Secciones;
  QStringList Fallas;  // "línea N: …", empty when every line parses
};

// Parses a file's bytes line by line into the record layout the builders write.
TPlanoLeido LeerPlano(const QByteArray& bytes);

}  // namespace generator
