// The generation run: movements to journal-entry records, one file per type group.
#include "generator/DNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "generator/RunText.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFile.h"
#include "progress/core/InfoP50Logic.h"

#include <algorithm>

namespace {

const QString kMensajeProceso = QStringLiteral("Plano Interfaz Contable Tessora...");

}  // namespace

void TDtmNmDelvo::IniciarProceso() {
  // The screen links of the movement selection come back whatever happens.
  data::TDisableControlsGuard enlaces(QryNmNCMov());
  FHuboError = false;
  archivosEscritos_.clear();
  // Each run reads the account set-up afresh, once per account.
  reglasCache_.clear();
  preguntasReglas_ = 0;

  // The run reads one state of the database where the driver allows it; the relation
  // table, fetched once per module, is read through the same server.
  std::unique_ptr<host::TReadTransactionGuard> lectura;
  if (servicios_.DCOMCnction)
    lectura = std::make_unique<host::TReadTransactionGuard>(servicios_.DCOMCnction->AppServer());

  PrepararConsultas();
  BorrarArchivosAnteriores();
  if (OnInicioProceso) OnInicioProceso(this);
  ProcesarTipos();
  if (lectura) lectura->Finish();
}

void TDtmNmDelvo::PrepararConsultas() {
  CDSNmNCMov().Close();
  CDSNmNCMov().SetFiltered(false);
  CDSNmNCMov().SetIndexFieldNames(QString());
  CDSNmNCMov().Open();
  FTotalDocumentos = CDSNmNCMov().RecordCount();

  QryNmNCMov().Close();
  QryMovPorTipo().SQL().Clear();
  // The type query is the movement selection from its first "FROM " on, so the user's
  // restriction comes along; its bound values travel with it.
  const QStringList lineas = generator::SentenciaMovPorTipo(
      QStringList(QryNmNCMov().SQL().Items().begin(), QryNmNCMov().SQL().Items().end()));
  QryMovPorTipo().SetSQL(lineas);
  QryMovPorTipo().Params().Assign(QryNmNCMov().Params());

  CDSMovPorTipo().Close();
  CDSMovPorTipo().Open();
}

void TDtmNmDelvo::BorrarArchivosAnteriores() {
  // The file of "S" is the one of "A".
  for (const char* tipo : {"A", "P", "N"})
    BorrarArchivo(NombreArchivoTipo(QString::fromLatin1(tipo)));
  BorrarArchivo(FRutaArchivoErrores);
}

void TDtmNmDelvo::BorrarArchivo(const QString& pStRuta) {
  if (rtl::FileExists(pStRuta)) rtl::DeleteFileQuiet(pStRuta);
}

void TDtmNmDelvo::RegistrarError(const QString& mensaje) {
  FHuboError = true;
  const QString codigo =
      QStringLiteral("Tipo: ") + CDSMovPorTipo().FieldByName(QStringLiteral("TIP_CONT")).AsString();
  servicios_.DtmGnLibre->GrabarLogCli(rtl::Variant(codigo), mensaje);
}

void TDtmNmDelvo::ProcesarTipos() {
  FContinuarProceso = true;
  auto lista = std::make_unique<generator::TListaRegistros>();
  data::TField& tipoActual = CDSMovPorTipo().FieldByName(QStringLiteral("TIP_CONT"));
  EnlazarCamposMovimiento();
  CDSMovPorTipo().First();
  while (!CDSMovPorTipo().Eof() && FContinuarProceso) {
    try {
      lista->Clear();
      const QString tipo = tipoActual.AsString();
      estadoTipo_.TipoActual = tipo;
      GenerarRegistrosTipo(tipo, *lista);
      GrabarArchivoTipo(tipo, *lista);
    } catch (const rtl::Exception& e) {
      RegistrarError(e.Message());
    }
    CDSMovPorTipo().Next();
  }
  TerminarProceso();
}

void TDtmNmDelvo::TerminarProceso() {
  CDSNmNCMov().Close();
  CDSMovPorTipo().Close();
  if (OnFinalProceso) OnFinalProceso(this);
}

void TDtmNmDelvo::GenerarRegistrosTipo(const QString& pStTipo, generator::TListaRegistros& pLista) {
  data::TDataSet& movs = CDSNmNCMov();
  movs.SetIndexFieldNames(QStringLiteral("FEC_PROC"));
  // The type comes from the data: a quote in it is doubled so that it stays a literal.
  QString literal = pStTipo;
  literal.replace(QLatin1Char('\''), QStringLiteral("''"));
  movs.SetFilter(QStringLiteral("TIP_CONT = '") + literal + QStringLiteral("'"));
  movs.SetFiltered(true);

  FCodigoAsiento = 0;
  ultimaFechaProceso_ = -1.0;
  estadoTipo_.MovimientosIniciados = 0;
  estadoTipo_.TotalDebitoDolar = 0;
  estadoTipo_.TotalCreditoDolar = 0;
  estadoTipo_.RegistrosTipo = movs.RecordCount();

  progress::TInfoP50Logic ventana;
  ventana.AttachView(vistaProgreso_);
  // The window's stop button ends the run at its next test.
  ventana.OnStopRequested = [this] { FContinuarProceso = false; };
  ventana.Inicializar(movs.RecordCount(), true);
  ventana.MensajeDelProceso(kMensajeProceso);

  struct TFinalizar {
    progress::TInfoP50Logic& v;
    ~TFinalizar() { v.Finalizar(); }
  } finalizar{ventana};

  std::int64_t asientos = 0;
  std::int64_t detalles = 0;
  movs.First();
  while (!movs.Eof() && FContinuarProceso) {
    const QString cuenta = campos_.COD_CUEN->AsString();
    ventana.EmpleadoActual(campos_.COD_CONT->AsFloat(), QStringLiteral("  Cuenta: ") + cuenta);
    ++estadoTipo_.MovimientosIniciados;
    try {
      if (OnInicioDocumento) OnInicioDocumento(this, QStringLiteral("Cuenta: ") + cuenta);
      const rtl::TDateTime fecha = campos_.FEC_PROC->AsDateTime();
      if (fecha != ultimaFechaProceso_) {
        ultimaFechaProceso_ = fecha;
        ++FCodigoAsiento;
        pLista.Add(EncabezadoAsiento());
        ++asientos;
      }
      pLista.Add(DetalleMovimiento());
      ++detalles;
      if (OnFinalDocumento) OnFinalDocumento(this);
    } catch (const rtl::Exception& e) {
      RegistrarError(e.Message());
    }
    ventana.EmpleadoActualTerminado();
    movs.Next();
  }

  // Counted for the file's line in the command line's summary once it is written.
  pendienteAsientos_ = asientos;
  pendienteDetalles_ = detalles;
}

QString TDtmNmDelvo::NombreArchivoTipo(const QString& pStTipo) const {
  return FPathArchivoSalida + QStringLiteral("ZNmDelvo - ") +
         generator::NombreArchivoDeTipo(pStTipo) + QStringLiteral(".txt");
}

void TDtmNmDelvo::GrabarArchivoTipo(const QString& pStTipo,
                                    const generator::TListaRegistros& pLista) {
  const QString ruta = NombreArchivoTipo(pStTipo);
  generator::GrabarRegistros(ruta, pLista);
  auto it = std::find_if(archivosEscritos_.begin(), archivosEscritos_.end(),
                         [&](const TArchivoEscrito& a) { return a.Ruta == ruta; });
  if (it == archivosEscritos_.end()) {
    archivosEscritos_.push_back({ruta, 0, 0});
    it = archivosEscritos_.end() - 1;
  }
  it->Asientos += pendienteAsientos_;
  it->Detalles += pendienteDetalles_;
}
