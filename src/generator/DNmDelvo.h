#pragma once

#include "generator/JournalRecords.h"
#include "generator/MovementChecks.h"
#include "generator/MovementColumns.h"
#include "generator/Reconciliation.h"
#include "generator/RunRecord.h"
#include "host/core/DataServer.h"
#include "platform/data/DataSet.h"
#include "progress/core/InfoP50View.h"

#include "platform/rtl/Exception.h"

#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

class TDtmGnLibre;
namespace generator {
class OutputSet;
}
class SClientDataSet;
class SDCOMConnection;

namespace progress {
class TInfoP50Logic;
}

// An event taking the sender and a message text.
using TMensajeEvent = std::function<void(QObject* Sender, const QString& Mensaje)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// What the generator needs of the process form's non-visual part: the connection to the
// remote data server and the general-purpose query the account rules are asked on.
struct TNmDelvoServicios {
  SDCOMConnection* DCOMCnction = nullptr;
  SClientDataSet* QryGeneral = nullptr;
  data::TDataSet* CdsGnEmpre = nullptr;  // company look-up of the preview
  TDtmGnLibre* DtmGnLibre = nullptr;     // the error list
};

// The generator data module: account rules and look-ups, journal-entry records and the
// generation run that writes the Tessora flat files, one per accounting-type group.
//
// Choices of ours, beside the names the module always had:
// - Within one run the two account rules are asked once per distinct company, accounting
//   code and account, in one statement prepared once and run again with its three
//   parameters; the answers serve the run's other movements. A run reads the set-up once,
//   as it found it, and a large run does not cost two round trips per movement.
// - The stop button of a type's progress window ends the run at its next test (as
//   ContinuarProceso false does); nothing else of the window is read.
// - The paths are fixed at creation; the command line may give its own output folder.
// - A run's files are written as one unit (generator::OutputSet): staged in temporary files,
//   read back and checked, and only then put in place of the previous run's files together
//   with the run record "ZNmDelvo.json". A run that is stopped, finds no movement or fails
//   changes no file.
// - Each selected movement ends in one detail line or in one error entry: movements without
//   a type of the files, or whose data cannot make a sound record, are errors.
// - A lost connection, a file that cannot be written and a failed check end the run at once
//   (generator::EFalloFatal), after one error entry.
class TDtmNmDelvo : public QObject, private generator::IReglasCuenta {
  Q_OBJECT

 public:
  // An empty outputFolder means the installation's "C:\Zelmar\Zuzo\nm\wrk\".
  explicit TDtmNmDelvo(const TNmDelvoServicios& servicios, QObject* owner = nullptr,
                       const QString& outputFolder = QString());
  ~TDtmNmDelvo() override;

  // --- Components
  SClientDataSet& QryNmNCMov() { return *QryNmNCMov_; }
  SClientDataSet& QryMovPorTipo() { return *QryMovPorTipo_; }
  SClientDataSet& CDSNmNCMov() { return *CDSNmNCMov_; }
  SClientDataSet& CDSMovPorTipo() { return *CDSMovPorTipo_; }
  SClientDataSet& QryNmNcrco() { return *QryNmNcrco_; }
  SClientDataSet& CDSNmNcrco() { return *CDSNmNcrco_; }
  SClientDataSet& QryGnCCost() { return *QryGnCCost_; }
  SClientDataSet& CDSGnCCost() { return *CDSGnCCost_; }

  // --- Properties
  const QString& PathArchivoSalida() const { return FPathArchivoSalida; }
  const QString& RutaArchivoErrores() const { return FRutaArchivoErrores; }
  double ValorDolar() const { return FValorDolar; }
  void SetValorDolar(double value) { FValorDolar = value; }
  bool ContinuarProceso() const { return FContinuarProceso; }
  void SetContinuarProceso(bool value) { FContinuarProceso = value; }
  bool HuboError() const { return FHuboError; }
  void SetHuboError(bool value) { FHuboError = value; }
  std::int32_t TotalDocumentos() const { return FTotalDocumentos; }
  // Of the run in progress, once its types are known: the movements its types take and the
  // number of types, for a progress shown over the whole run.
  std::int64_t MovimientosPorProcesar() const { return movimientosPorProcesar_; }
  int TiposPorProcesar() const { return tiposPorProcesar_; }

  TNotifyEvent OnInicioProceso;
  TMensajeEvent OnInicioDocumento;
  TNotifyEvent OnFinalDocumento;
  TNotifyEvent OnFinalProceso;

  // The view each type's progress window gets (the window, the terminal bar, none).
  void SetVistaProgreso(progress::InfoP50ViewFactory factory) {
    vistaProgreso_ = std::move(factory);
  }

  // What the caller asked, for the run record (the rest of it the run fills in).
  struct TSolicitud {
    QString Usuario;                   // empty: the host's user
    std::int32_t Sesion = -1;          // negative: the host's session
    generator::TOrigenCorrida Origen;  // no driver: the session's database
    int CodigoEmpresa = -1;            // negative: the host's company
    QString NombreEmpresa;
    QString TasaEscrita;  // empty: the rate as a number
    QString Locale;
    QStringList Restricciones;
    // Each warning an error of its movement (the movement is not written). Unset: the
    // installation's setting.
    std::optional<bool> Estricto;
  };
  void SetSolicitud(const TSolicitud& solicitud) { solicitud_ = solicitud; }
  // A dry run does everything but put the files in place.
  void SetEnsayo(bool ensayo) { ensayo_ = ensayo; }

  enum class TSalida { SinCorrer, Confirmada, Ensayo, Abortada, SinMovimientos };
  // What became of the last run's files; a run that failed raised instead.
  TSalida Salida() const { return salida_; }
  // The record of the last run that got as far as its check (also in dry runs).
  const generator::TRegistroCorrida& Corrida() const { return corrida_; }
  // The lines the outcome shows under its message: the totals per file, or why no file
  // was changed.
  QStringList ResumenSalida() const;

  // The files the last run wrote, in the order they were first written.
  struct TArchivoEscrito {
    QString Ruta;
    std::int64_t Asientos = 0;  // journal entries
    std::int64_t Detalles = 0;  // detail lines
  };
  const std::vector<TArchivoEscrito>& ArchivosEscritos() const { return archivosEscritos_; }
  // This run's warnings, one text each ("Tipo: N: <causa>: <movimiento>"): the first hundred of
  // each cause (the run record counts them all).
  const QStringList& Advertencias() const { return textosAdvertencia_; }
  // Questions sent to the server for the account rules during the last run.
  std::int64_t PreguntasReglas() const { return preguntasReglas_; }

  // --- Account rules and look-ups
  bool ManejaCentroDeCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                           const QString& pStCodCuen) override;
  bool ManejaTercero(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                     const QString& pStCodCuen) override;
  double Redondea(double pDoNumero);
  void QryNmNCMovCalcFields(data::TDataSet& DataSet);

  // --- The run
  void IniciarProceso();
  void DataModuleCreate(QObject* Sender);

 private:
  // What the caller asked, into the run's record: the request's values, or the host's
  // session where the request leaves them out.
  void AnotarSolicitud(generator::TRegistroCorrida& c) const;
  struct TReglas {
    bool ManejaCCosto = false;
    bool ManejaTercero = false;
    bool Conocida = false;  // the account set-up has a row for it
  };
  struct TClaveCuenta {
    std::int16_t empresa;
    std::int16_t contabilizacion;
    QString cuenta;
    bool operator==(const TClaveCuenta&) const = default;
  };
  struct THashCuenta {
    size_t operator()(const TClaveCuenta& k) const noexcept {
      return qHashMulti(0, k.empresa, k.contabilizacion, k.cuenta);
    }
  };
  using TClaveRelacion = std::tuple<std::int16_t, std::int16_t, std::int16_t>;
  // The rules of an account found again by where its text lives: the movements' accounts
  // are a few texts shared by many rows, so the same account comes back as the same bytes.
  // Only the cache's own keys (which keep their bytes alive) are recorded here, so an
  // address met again is that account.
  struct TAtajoCuenta {
    const QChar* texto = nullptr;
    qsizetype largo = 0;
    std::int16_t empresa = 0;
    std::int16_t contabilizacion = 0;
    const TReglas* reglas = nullptr;
  };
  static constexpr std::size_t kAtajosCuenta = 64;

  void CrearComponentes();
  const TReglas& ReglasDeCuenta(std::int16_t empresa, std::int16_t contabilizacion,
                                const QString& cuenta);
  QString CodigoRelacionCentroCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                    std::int16_t pSmCodCcos) override;

  void ValidarAntesDeEmpezar() const;
  void PrepararConsultas();
  void ProcesarTipos(generator::OutputSet& salida);
  QStringList TiposDeLosArchivos();
  std::int64_t RegistrarMovimientosSinTipo(const QStringList& tipos);
  void GenerarRegistrosTipo(const QString& pStTipo, generator::OutputSet& salida);
  void TerminarProceso();
  void PreguntarTotalesBaseDatos();
  void RecogerTotalesBaseDatos();
  void Conciliar();
  void RegistrarError(const QString& tipo, const QString& causa, const QString& mensaje);
  [[noreturn]] void FalloFatal(const QString& tipo, const rtl::Exception& e);
  bool EsFatal(const rtl::Exception& e) const;
  bool ConexionPerdida() const;
  QString FallaDelMovimiento(const generator::TMovimiento& m, QString& causa) const;
  // What the account set-up makes of a movement that could be written: a null third party
  // where its account handles third parties.
  QString FallaDeLasReglas(const generator::TMovimiento& m, QString& causa);
  // What a movement written as it is leaves for an accountant to see: one bit per
  // generator::TClaseAdvertencia.
  unsigned AdvertenciasDelMovimiento(const generator::TMovimiento& m);
  QString TextoAdvertencia(generator::TClaseAdvertencia clase,
                           const generator::TMovimiento& m) const;
  static const QString& CausaAdvertencia(generator::TClaseAdvertencia clase);
  // Counts the warning; its text is kept for the first of its cause.
  void RegistrarAdvertencia(const QString& tipo, const QString& causa, const QString& mensaje);
  void RegistrarAdvertencia(const QString& tipo, generator::TClaseAdvertencia clase,
                            const generator::TMovimiento& m);
  void GuardarAdvertencia(const QString& tipo, const QString& mensaje);
  void SumarAdvertenciasPorClase();
  static constexpr std::int64_t kTextosPorCausa = 100;
  // The amounts with more than two decimals of a type, per account: how many and what their
  // rounding took or gave.
  struct TRedondeoCuenta {
    std::int64_t Movimientos = 0;
    long double Diferencia = 0;
  };
  void AdvertirRedondeos(const QString& tipo, const std::map<QString, TRedondeoCuenta>& cuentas);
  void AdvertirDescuadre(const QString& tipo, const generator::TResumenTipo& resumen);
  // The installation's setting: "Estricto=S" in the section ZNmDelvo of Textos.ini.
  static bool EstrictoPorInstalacion();
  QString DescripcionMovimiento() const;
  static QString EtiquetaMovimiento(const QString& campo);
  void ConfirmarSalida(generator::OutputSet& salida);
  void VerificarYConfirmar(generator::OutputSet& salida);
  void IniciarCorrida();

  generator::TMovimiento MovimientoActual() const;
  void EnlazarCamposMovimiento();

  TNmDelvoServicios servicios_;
  std::unique_ptr<SClientDataSet> QryNmNCMov_;
  std::unique_ptr<SClientDataSet> QryMovPorTipo_;
  std::unique_ptr<SClientDataSet> CDSNmNCMov_;
  std::unique_ptr<SClientDataSet> CDSMovPorTipo_;
  std::unique_ptr<SClientDataSet> QryNmNcrco_;
  std::unique_ptr<SClientDataSet> CDSNmNcrco_;
  std::unique_ptr<SClientDataSet> QryGnCCost_;
  std::unique_ptr<SClientDataSet> CDSGnCCost_;

  QString FPathArchivoSalida;
  QString FRutaArchivoErrores;
  QString carpetaSalida_;  // as given at creation
  double FValorDolar = 0;
  bool FContinuarProceso = false;
  bool FHuboError = false;
  std::int32_t FTotalDocumentos = 0;
  std::int32_t FCodigoAsiento = 0;

  rtl::TDateTime ultimaFechaProceso_ = -1.0;

  // Fields of the current movement, found once per run: by name for the run's texts, by
  // the column table's index for the reading of a movement.
  struct TCamposMovimiento {
    data::TField* COD_EMPR = nullptr;
    data::TField* COD_CONT = nullptr;
    data::TField* TIP_CONT = nullptr;
    data::TField* FEC_PROC = nullptr;
    data::TField* COD_CUEN = nullptr;
    data::TField* VAL_TRAN = nullptr;
    data::TField* NAT_TRAN = nullptr;
    data::TField* COD_TERC = nullptr;
    data::TField* COD_CCOS = nullptr;

    using TMiembro = data::TField* TCamposMovimiento::*;
    // Where a column's field is kept; null for a column without a member here, which the
    // reading of a movement refuses to build with.
    static constexpr TMiembro Miembro(generator::TColumnaMovimiento c);  // DataModule.cpp
  } campos_;
  bool hayNoConvertidos_ = false;  // some cell of the movements did not convert
  // The current movement's field of a column.
  const data::TField* CampoMovimiento(generator::TColumnaMovimiento c) const;

  std::unordered_map<TClaveCuenta, TReglas, THashCuenta> reglasCache_;
  std::array<TAtajoCuenta, kAtajosCuenta> atajosCuenta_{};  // into reglasCache_
  std::map<TClaveRelacion, QString> relacionesCache_;       // per run, like the rules
  std::int64_t preguntasReglas_ = 0;
  bool preguntaPreparada_ = false;

  progress::InfoP50ViewFactory vistaProgreso_;
  std::vector<TArchivoEscrito> archivosEscritos_;

  TSolicitud solicitud_;
  bool ensayo_ = false;
  TSalida salida_ = TSalida::SinCorrer;
  generator::TRegistroCorrida corrida_;
  std::map<QString, std::int64_t> erroresPorCausa_;
  std::map<QString, std::int64_t> advertenciasPorCausa_;
  std::array<std::int64_t, generator::kClasesAdvertencia> advertenciasPorClase_{};
  QStringList textosAdvertencia_;  // this run's warnings
  bool estricto_ = false;
  QStringList textosError_;  // this run's entries, for the error file
  std::uint64_t generacionConexion_ = 0;
  std::int64_t movimientosPorProcesar_ = 0;
  std::unique_ptr<host::DataServer::TPreguntaAparte> preguntaTotales_;
  std::vector<generator::TTotalBaseDatos> totalesBase_;
  std::map<generator::TClaveTipo, generator::TCuentaTipo> cuentasTipo_;
  int tiposPorProcesar_ = 0;
};

namespace generator {

// A failure that ends the run at once: a lost connection, a file that cannot be written or
// put in place, a check of the written files that fails. Nothing of the previous set has
// changed when it is raised, unless the commit had passed its point: then its message names
// the files replaced and those still old.
class EFalloFatal : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace generator
