#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The journal-entry records of the Tessora flat file: marker and header of an entry, the
// detail record of a movement, amount texts, and the byte form of a type's file. Kept free
// of datasets so that every character can be checked on its own; TDtmNmDelvo feeds them
// the current movement and its account rules.
namespace generator {

// The fields of one payroll accounting movement as the movement dataset gives them
// (a null field reads as zero or the empty text, as the dataset's As... accessors do).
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

// What the builders keep while one accounting type is being built: the current type, the
// movements started, the dollar totals and the number of movements under the type's filter
// (the last one absorbs the dollar difference).
struct TEstadoTipo {
  QString TipoActual;
  std::int32_t MovimientosIniciados = 0;
  std::int32_t RegistrosTipo = 0;
  double TotalDebitoDolar = 0;
  double TotalCreditoDolar = 0;
};

// "NOMINA", "PARAFISCALES", "SEGURIDAD SOCIAL", "PROVISIONES"; the type compared without
// regard to case; empty for any other type.
QString NombreTipoContabilizacion(const QString& tipo);
// "71", "72", "72", "73" for N, A, S, P compared exactly; empty otherwise.
QString CodigoContableTipo(const QString& tipo);
// The name a type's file carries: "Nomina", "ParafiscalesYSeguridadSocial" (A and S) or
// "Provisiones", the type compared without regard to case; empty otherwise.
QString NombreArchivoDeTipo(const QString& tipo);

// "0.00" with every locale decimal separator replaced by "." (1234.5 -> "1234.50").
QString FormatearValorPlano(double valor, const rtl::FormatSettings& fs);
// The value rounded to hundredths through the text "0.00" and back, so that it rounds
// exactly as the amount texts do.
double Redondea(double pDoNumero, const rtl::FormatSettings& fs);

// "," and the field appended.
void AgregarCampo(QString& registro, const QString& campo);

// "*ASIENTO*" CR LF, then the entry number in ten zero-filled digits, the type's code,
// the date as yyyy-mm-dd whatever the locale, and "A".
QString EncabezadoAsiento(std::int32_t codigoAsiento, const QString& tipoActual,
                          rtl::TDateTime fecProc, const rtl::FormatSettings& fs);

// The detail record of a movement. Counts the movement into the dollar totals of `estado`
// (before the third-party rule is asked) and, on the type's last movement, gives it the
// dollar difference. A zero rate raises rtl::EZeroDivide.
QString DetalleMovimiento(const TMovimiento& mov, IReglasCuenta& reglas, TEstadoTipo& estado,
                          double valorDolar, const rtl::FormatSettings& fs);

// A type's records, each followed by CR LF, already in the bytes of the file's code page:
// a million-movement type is held once, as bytes, not as texts and then bytes again.
class TListaRegistros {
 public:
  // An empty code page means rtl::CurrentCodePage(), taken now.
  explicit TListaRegistros(const QString& codePage = QString());

  void Add(const QString& registro);
  void Clear();
  std::int64_t Count() const { return count_; }
  const QByteArray& Bytes() const { return bytes_; }
  const QString& CodePage() const { return codePage_; }

 private:
  QString codePage_;
  bool cp1252_ = false;
  QByteArray bytes_;
  std::int64_t count_ = 0;
};

// Appends the records at the end of the file (created when missing), the file held against
// other writers while it is open. Every write is checked: a failure raises
// rtl::EInOutError and the file is closed.
void GrabarRegistros(const QString& path, const TListaRegistros& lista);

}  // namespace generator
