// The generation run: movements to journal-entry records, one file per type group, staged,
// checked and put in place as one unit.
#include "generator/DNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "generator/MovementChecks.h"
#include "generator/OutputSet.h"
#include "generator/RunText.h"
#include "host/core/Application.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"
#include "progress/core/InfoP50Logic.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>

#ifndef ZNM_VERSION
#define ZNM_VERSION "0"
#endif

namespace {

const QString kMensajeProceso = QStringLiteral("Plano Interfaz Contable Tessora...");
const QString kNadaCambio = QStringLiteral("No se cambió ningún archivo.");
// The progress window names each movement by its account.
const QString kCuenta = QStringLiteral("  Cuenta: ");

// Local time with its offset from UTC, so that the record says when the run was anywhere.
QString Ahora() {
  const QDateTime ahora = QDateTime::currentDateTime();
  return ahora.toOffsetFromUtc(ahora.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

}  // namespace

void TDtmNmDelvo::IniciarProceso() {
  // The screen links of the movement selection come back whatever happens.
  data::TDisableControlsGuard enlaces(QryNmNCMov());
  FHuboError = false;
  IniciarCorrida();

  // Everything that can be checked before anything is touched, first.
  ValidarAntesDeEmpezar();
  generator::OutputSet salida(FPathArchivoSalida, ensayo_ ? generator::OutputSet::Mode::DryRun
                                                          : generator::OutputSet::Mode::Confirm);

  // The run reads one state of the database where the driver allows it; the relation
  // table, fetched once per module, is read through the same server.
  std::unique_ptr<host::TReadTransactionGuard> lectura;
  if (servicios_.DCOMCnction)
    lectura = std::make_unique<host::TReadTransactionGuard>(servicios_.DCOMCnction->AppServer());

  PrepararConsultas();
  if (servicios_.DCOMCnction)
    generacionConexion_ = servicios_.DCOMCnction->AppServer().Database().Generation();
  if (OnInicioProceso) OnInicioProceso(this);
  ProcesarTipos(salida);
  if (FContinuarProceso && !ConexionPerdida()) RecogerTotalesBaseDatos();
  if (ConexionPerdida()) {
    FalloFatal(QString(), rtl::EDatabaseError(QStringLiteral(
                              "Se perdió la conexión con la base de datos durante el proceso")));
  }
  if (lectura) lectura->Finish();

  if (!FContinuarProceso) {
    salida_ = TSalida::Abortada;
    return;  // the staged files go with `salida`
  }
  if (FTotalDocumentos == 0) {
    salida_ = TSalida::SinMovimientos;
    return;
  }
  ConfirmarSalida(salida);
}

void TDtmNmDelvo::IniciarCorrida() {
  archivosEscritos_.clear();
  // Each run reads the account set-up afresh, once per account.
  reglasCache_.clear();
  atajosCuenta_.fill({});
  relacionesCache_.clear();
  preguntasReglas_ = 0;
  erroresPorCausa_.clear();
  textosError_.clear();
  preguntaTotales_.reset();
  advertenciasPorCausa_.clear();
  advertenciasPorClase_.fill(0);
  textosAdvertencia_.clear();
  estricto_ = solicitud_.Estricto.value_or(EstrictoPorInstalacion());
  totalesBase_.clear();
  cuentasTipo_.clear();
  salida_ = TSalida::SinCorrer;

  generator::TRegistroCorrida c;
  c.Version = QStringLiteral(ZNM_VERSION);
  c.Ensayo = ensayo_;
  c.Inicio = Ahora();
  AnotarSolicitud(c);
  c.CodePage = generator::CodePageArchivos();
  c.Estricto = estricto_;
  corrida_ = std::move(c);
}

void TDtmNmDelvo::ValidarAntesDeEmpezar() const {
  if (!std::isfinite(FValorDolar) || FValorDolar <= 0) {
    throw rtl::Exception(
        QStringLiteral("El valor de Pesos por Dólar debe ser un número mayor que cero: %1")
            .arg(FValorDolar));
  }
  // An unknown code page is refused here, not after a type has been built.
  generator::TListaRegistros prueba(corrida_.CodePage);
}

void TDtmNmDelvo::PrepararConsultas() {
  // The database's totals first: where they can be summed beside the run's reads, they are
  // summed while the movements are read and written.
  PreguntarTotalesBaseDatos();
  CDSNmNCMov().Close();
  CDSNmNCMov().SetFiltered(false);
  CDSNmNCMov().SetIndexFieldNames(QString());
  CDSNmNCMov().Open();
  FTotalDocumentos = CDSNmNCMov().RecordCount();
  corrida_.Movimientos = FTotalDocumentos;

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

void TDtmNmDelvo::PreguntarTotalesBaseDatos() {
  // The database's own count and sums, on the state of it the run reads, with the same
  // restriction and values: what the files and the errors must account for. Asked beside the
  // run's reads where the database can, taken before the read transaction ends.
  if (!servicios_.DCOMCnction) return;
  const QStringList lineas(QryNmNCMov().SQL().Items().begin(), QryNmNCMov().SQL().Items().end());
  preguntaTotales_ = servicios_.DCOMCnction->AppServer().PreguntarSumasAparte(
      lineas.join(QStringLiteral("\r\n")), QryNmNCMov().Params(),
      generator::SentenciaTotalesPorTipo(), 1);
}

void TDtmNmDelvo::RecogerTotalesBaseDatos() {
  if (!preguntaTotales_) return;
  const std::unique_ptr<host::DataServer::TPreguntaAparte> pregunta = std::move(preguntaTotales_);
  for (const std::vector<rtl::Variant>& fila : pregunta->Filas()) {
    if (fila.size() < 6) continue;
    const auto suma = [&fila](std::size_t enteros) {
      generator::TSuma s;
      if (!fila[enteros].IsEmptyOrNull()) s.Enteros = std::llround(fila[enteros].ToDouble());
      if (!fila[enteros + 1].IsEmptyOrNull()) s.Fracciones = fila[enteros + 1].ToDouble();
      return s;
    };
    generator::TTotalBaseDatos t;
    t.Tipo = {fila[0].IsEmptyOrNull(), fila[0].IsEmptyOrNull() ? QString() : fila[0].ToString()};
    t.Movimientos = fila[1].ToInt64();
    t.Debito = suma(2);
    t.Credito = suma(4);
    totalesBase_.push_back(t);
  }
}

void TDtmNmDelvo::RegistrarError(const QString& tipo, const QString& causa,
                                 const QString& mensaje) {
  FHuboError = true;
  const QString codigo = QStringLiteral("Tipo: ") + tipo;
  servicios_.DtmGnLibre->GrabarLogCli(rtl::Variant(codigo), mensaje);
  ++erroresPorCausa_[causa];
  textosError_ << codigo + QStringLiteral(": ") + mensaje;
}

bool TDtmNmDelvo::ConexionPerdida() const {
  if (!servicios_.DCOMCnction) return false;
  host::DataServer& server = servicios_.DCOMCnction->AppServer();
  // A session that went and came back is lost too: the run's reads no longer see one state.
  return !server.Connected() || server.Database().Generation() != generacionConexion_;
}

bool TDtmNmDelvo::EsFatal(const rtl::Exception& e) const {
  if (dynamic_cast<const generator::EFalloFatal*>(&e) || dynamic_cast<const rtl::EInOutError*>(&e))
    return true;
  return dynamic_cast<const rtl::EDatabaseError*>(&e) && ConexionPerdida();
}

void TDtmNmDelvo::FalloFatal(const QString& tipo, const rtl::Exception& e) {
  if (dynamic_cast<const generator::EFalloFatal*>(&e)) throw generator::EFalloFatal(e.Message());
  RegistrarError(tipo, e.Message(), e.Message());
  // After the commit point the message itself says what was replaced.
  if (dynamic_cast<const generator::EConfirmacionIncompleta*>(&e))
    throw generator::EFalloFatal(e.Message());
  throw generator::EFalloFatal(e.Message() + QStringLiteral(". ") + kNadaCambio);
}

QStringList TDtmNmDelvo::TiposDeLosArchivos() {
  // Types as the files see them: two rows the file would show alike are one type.
  QStringList tipos;
  data::TField& tipo = CDSMovPorTipo().FieldByName(QStringLiteral("TIP_CONT"));
  for (CDSMovPorTipo().First(); !CDSMovPorTipo().Eof(); CDSMovPorTipo().Next()) {
    const QString t = tipo.IsNull() ? QString() : tipo.AsString();
    // A type of the files is one of the table's, in either case.
    if (generator::TipoSinCaso(t) && !tipos.contains(t)) tipos << t;
  }
  return tipos;
}

std::int64_t TDtmNmDelvo::RegistrarMovimientosSinTipo(const QStringList& tipos) {
  const QString causa = QStringLiteral("Movimiento sin tipo de contabilización válido");
  data::TDataSet& movs = CDSNmNCMov();
  // Only the movements of no type of the files pass: a filter, not a look at every row.
  QStringList deLosArchivos;
  for (const QString& t : tipos) deLosArchivos << QStringLiteral("TIP_CONT = '") + t + u'\'';
  movs.SetFilter(QStringLiteral("TIP_CONT IS NULL OR NOT (") +
                 deLosArchivos.join(QStringLiteral(" OR ")) + u')');
  movs.SetFiltered(!tipos.isEmpty());
  std::int64_t sinTipo = 0;
  for (movs.First(); !movs.Eof(); movs.Next()) {
    ++sinTipo;
    const bool nulo = campos_.TIP_CONT->IsNull();
    const QString tipo = nulo ? QString() : campos_.TIP_CONT->AsString();
    generator::TCuentaTipo& cuenta = cuentasTipo_[{nulo, tipo}];
    ++cuenta.Errores;
    cuenta.Contar(campos_.VAL_TRAN->IsNull(), campos_.VAL_TRAN->AsFloat(),
                  campos_.NAT_TRAN->AsString());
    // A type longer than its column is no type the suite could have meant.
    const QString ancho = generator::FallaDeAncho(generator::TColumnaMovimiento::TIP_CONT, tipo);
    const QString causaTipo =
        ancho.isEmpty() ? causa
                        : generator::CausaDeCampo(generator::kMasLargoQueSuColumna,
                                                  generator::TColumnaMovimiento::TIP_CONT);
    RegistrarError(nulo ? QStringLiteral("(nulo)") : generator::TextoVisible(tipo), causaTipo,
                   causaTipo + QStringLiteral(": ") + DescripcionMovimiento() + ancho);
  }
  movs.SetFiltered(false);
  return sinTipo;
}

void TDtmNmDelvo::ProcesarTipos(generator::OutputSet& salida) {
  FContinuarProceso = true;
  EnlazarCamposMovimiento();
  struct TCierre {
    TDtmNmDelvo& d;
    bool terminado = false;
    // A run that leaves with a failure still closes its datasets.
    ~TCierre() {
      if (!terminado) {
        d.CDSNmNCMov().Close();
        d.CDSMovPorTipo().Close();
      }
    }
  } cierre{*this};

  const QStringList tipos = TiposDeLosArchivos();
  movimientosPorProcesar_ = FTotalDocumentos - RegistrarMovimientosSinTipo(tipos);
  tiposPorProcesar_ = static_cast<int>(tipos.size());
  for (const QString& tipo : tipos) {
    if (!FContinuarProceso) break;
    try {
      GenerarRegistrosTipo(tipo, salida);
    } catch (const rtl::Exception& e) {
      if (EsFatal(e)) FalloFatal(tipo, e);
      RegistrarError(tipo, e.Message(), e.Message());
      // The type's entry stands for its movements: none of them reached a file.
      cuentasTipo_[{false, tipo}].FallaDelTipo = true;
    }
  }
  cierre.terminado = true;
  TerminarProceso();
}

void TDtmNmDelvo::TerminarProceso() {
  CDSNmNCMov().Close();
  CDSMovPorTipo().Close();
  if (OnFinalProceso) OnFinalProceso(this);
}

void TDtmNmDelvo::GenerarRegistrosTipo(const QString& pStTipo, generator::OutputSet& salida) {
  data::TDataSet& movs = CDSNmNCMov();
  movs.SetIndexFieldNames(QStringLiteral("FEC_PROC"));
  // The type is one of the file types, a single letter: the filter text is a plain literal.
  movs.SetFilter(QStringLiteral("TIP_CONT = '") + pStTipo + QStringLiteral("'"));
  movs.SetFiltered(true);

  FCodigoAsiento = 0;
  ultimaFechaProceso_ = -1.0;
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  generator::TListaRegistros lista(corrida_.CodePage);
  // A detail line is some 70 bytes; the pages not written are never taken.
  lista.Reservar(static_cast<qsizetype>(movs.RecordCount()) * 80 + 4096);
  generator::TRegistrosTipo registros(pStTipo, lista, fs);

  progress::TInfoP50Logic ventana;
  ventana.AttachView(vistaProgreso_);
  // The window's stop button ends the run at its next test.
  ventana.OnStopRequested = [this] { FContinuarProceso = false; };
  ventana.Inicializar(movs.RecordCount(), true);
  ventana.MensajeDelProceso(kMensajeProceso);
  const generator::TTipoContabilizacion* tipo = generator::TipoSinCaso(pStTipo);
  ventana.SetTipoEnProceso(pStTipo, tipo ? QString::fromUtf8(tipo->Etiqueta) : QString());

  struct TFinalizar {
    progress::TInfoP50Logic& v;
    ~TFinalizar() { v.Finalizar(); }
  } finalizar{ventana};

  generator::TCuentaTipo& cuenta = cuentasTipo_[{false, pStTipo}];
  std::map<QString, TRedondeoCuenta> redondeos;  // per account
  movs.First();
  while (!movs.Eof() && FContinuarProceso) {
    const generator::TMovimiento m = MovimientoActual();
    cuenta.Contar(m.Nulo(generator::TColumnaMovimiento::VAL_TRAN), m.VAL_TRAN, m.NAT_TRAN);
    ventana.EmpleadoActual(m.COD_CONT, kCuenta, m.COD_CUEN);
    try {
      if (OnInicioDocumento) OnInicioDocumento(this, QStringLiteral("Cuenta: ") + m.COD_CUEN);
      QString causa;
      QString falla = FallaDelMovimiento(m, causa);
      if (falla.isEmpty()) falla = FallaDeLasReglas(m, causa);
      if (!falla.isEmpty()) {
        RegistrarError(pStTipo, causa, falla);
        ++cuenta.Errores;
      } else {
        if (m.FEC_PROC != ultimaFechaProceso_) {
          ultimaFechaProceso_ = m.FEC_PROC;
          ++FCodigoAsiento;
          registros.AgregarEncabezado(FCodigoAsiento, m.FEC_PROC);
        }
        // Asked with the entry open, as the record's own questions are.
        const unsigned avisos = AdvertenciasDelMovimiento(m);
        if (estricto_ && avisos) {
          // A strict run keeps out of the files what it would warn of.
          const auto primera = static_cast<generator::TClaseAdvertencia>(std::countr_zero(avisos));
          RegistrarError(pStTipo, CausaAdvertencia(primera), TextoAdvertencia(primera, m));
          ++cuenta.Errores;
          ventana.EmpleadoActualTerminado();
          movs.Next();
          continue;
        }
        const std::int64_t centavos = registros.AgregarDetalle(m, *this, FValorDolar);
        for (unsigned k = 0; avisos && k < generator::kClasesAdvertencia; ++k) {
          const auto clase = static_cast<generator::TClaseAdvertencia>(k);
          if (avisos & (1u << k)) RegistrarAdvertencia(pStTipo, clase, m);
        }
        if (generator::MasDeDosDecimales(m.VAL_TRAN, centavos)) {
          TRedondeoCuenta& r = redondeos[m.COD_CUEN];
          ++r.Movimientos;
          r.Diferencia += m.VAL_TRAN - static_cast<long double>(centavos) / 100;
        }
        if (OnFinalDocumento) OnFinalDocumento(this);
      }
    } catch (const rtl::Exception& e) {
      if (EsFatal(e)) FalloFatal(pStTipo, e);
      RegistrarError(pStTipo, e.Message(), e.Message());
      ++cuenta.Errores;
    }
    ventana.EmpleadoActualTerminado();
    movs.Next();
  }
  // A stopped run writes nothing.
  if (!FContinuarProceso || lista.Count() == 0) return;

  registros.Balancear();
  AdvertirDescuadre(pStTipo, registros.Resumen());
  AdvertirRedondeos(pStTipo, redondeos);
  const QString nombre = generator::NombreArchivoPlano(pStTipo);
  salida.Append(nombre, lista.Bytes());
  cuenta.Lineas = registros.Resumen().Detalles;
  auto it = std::find_if(corrida_.Archivos.begin(), corrida_.Archivos.end(),
                         [&](const generator::TArchivoCorrida& a) { return a.Nombre == nombre; });
  if (it == corrida_.Archivos.end()) {
    corrida_.Archivos.push_back({nombre, {}, 0, {}});
    it = corrida_.Archivos.end() - 1;
  }
  it->Tipos.push_back(registros.Resumen());
}

void TDtmNmDelvo::ConfirmarSalida(generator::OutputSet& salida) {
  try {
    VerificarYConfirmar(salida);
  } catch (const rtl::Exception& e) {
    FalloFatal(QString(), e);
  }
  salida_ = ensayo_ ? TSalida::Ensayo : TSalida::Confirmada;
  if (ensayo_) return;
  for (const generator::TArchivoCorrida& a : corrida_.Archivos)
    archivosEscritos_.push_back({FPathArchivoSalida + a.Nombre, a.Asientos(), a.Detalles()});
}

void TDtmNmDelvo::Conciliar() {
  if (!servicios_.DCOMCnction) return;  // no database to ask
  const QStringList diferencias = generator::Conciliar(totalesBase_, cuentasTipo_);
  corrida_.TotalesBaseDatos = totalesBase_;
  corrida_.Conciliado = diferencias.isEmpty();
  if (!diferencias.isEmpty())
    throw generator::EFalloFatal(
        QStringLiteral("Los archivos no concilian con la base de datos: ") +
        diferencias.join(QStringLiteral("; ")) + QStringLiteral(". ") + kNadaCambio);
}

void TDtmNmDelvo::VerificarYConfirmar(generator::OutputSet& salida) {
  // Every movement the database counts is a line or an error entry, and its pesos are there.
  Conciliar();
  // Every file read back from disk and checked before it takes the place of the old one.
  std::vector<QByteArray> leidos;
  for (const generator::TArchivoCorrida& a : corrida_.Archivos)
    leidos.push_back(salida.ReadBack(a.Nombre));
  const std::vector<generator::TArchivoReleido> releidos =
      generator::ReleerArchivos(corrida_.Archivos, leidos);
  QStringList diferencias;
  for (std::size_t i = 0; i < releidos.size(); ++i) {
    corrida_.Archivos[i].Bytes = leidos[i].size();
    corrida_.Archivos[i].Sha256 = releidos[i].Sha256;
    diferencias << releidos[i].Diferencias;
  }
  if (!diferencias.isEmpty()) {
    throw rtl::Exception(QStringLiteral("La verificación del archivo escrito falló: ") +
                         diferencias.join(QStringLiteral("; ")));
  }

  if (!textosError_.isEmpty()) {
    QString texto;
    for (const QString& t : textosError_) texto += t + QStringLiteral("\r\n");
    const QByteArray bytes = rtl::EncodeText(texto, corrida_.CodePage);
    salida.Append(generator::NombreArchivoErrores(), bytes);
    corrida_.ArchivoErrores = generator::NombreArchivoErrores();
    corrida_.Sha256Errores = generator::Sha256Hex(bytes);
  }
  for (const auto& [causa, cantidad] : erroresPorCausa_)
    corrida_.Errores.push_back({causa, cantidad});
  std::stable_sort(corrida_.Errores.begin(), corrida_.Errores.end(),
                   [](const auto& a, const auto& b) { return a.Cantidad > b.Cantidad; });
  SumarAdvertenciasPorClase();
  for (const auto& [causa, cantidad] : advertenciasPorCausa_)
    corrida_.Advertencias.push_back({causa, cantidad});
  std::stable_sort(corrida_.Advertencias.begin(), corrida_.Advertencias.end(),
                   [](const auto& a, const auto& b) { return a.Cantidad > b.Cantidad; });
  corrida_.Resultado = FHuboError ? QStringLiteral("con_errores") : QStringLiteral("exitoso");
  corrida_.MensajeResultado = FHuboError ? QStringLiteral("Proceso Terminado con Errores")
                                         : QStringLiteral("Proceso Terminado Exitosamente");
  corrida_.Fin = Ahora();

  // The record goes last: a folder with a record holds the files it describes.
  const QString registro = generator::NombreRegistroCorrida();
  if (!ensayo_) salida.Append(registro, corrida_.ToJsonBytes());
  salida.Commit(registro);
}

QStringList TDtmNmDelvo::ResumenSalida() const {
  switch (salida_) {
    case TSalida::Confirmada:
    case TSalida::Ensayo: {
      const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
      QStringList lineas = generator::ResumenArchivos(corrida_, fs);
      const QString advertencias = generator::ResumenAdvertencias(corrida_, fs);
      if (!advertencias.isEmpty()) lineas << advertencias;
      if (salida_ == TSalida::Ensayo)
        lineas << QStringLiteral("Ensayo: no se escribió ningún archivo en la carpeta de salida.");
      return lineas;
    }
    case TSalida::Abortada:
      return {kNadaCambio};
    case TSalida::SinMovimientos:
      return {QStringLiteral(
          "No se encontraron movimientos para exportar; no se cambió ningún archivo")};
    case TSalida::SinCorrer:
      break;
  }
  return {};
}
