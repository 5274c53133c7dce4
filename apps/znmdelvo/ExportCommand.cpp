#include "ExportCommand.h"

#include "general_library/ErrorReportSummary.h"
#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "generator/MovementColumns.h"
#include "generator/OutputSet.h"
#include "generator/RunRecord.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/QbeRestriction.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "host/core/SessionPassword.h"
#include "platform/data/sql/Dialect.h"
#include "platform/report/PreviewSink.h"
#include "platform/report/RichText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/SystemUser.h"
#include "process_form/core/IdentidadServidor.h"
#include "process_form/core/NmDelvoLogic.h"
#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"
#include "progress/core/RunProgress.h"
#include "progress/core/RunProgressTerminal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <optional>
#include <vector>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

namespace znmdelvo {

namespace {

std::atomic<bool> gStopRequested{false};

// How long a run that was asked to stop may take to notice: one that waits on the system (a
// statement on a locked database, a server that does not answer) never reaches its next test.
constexpr unsigned kSegundosParaDetenerse = 2;

// Ends the program at once from a signal handler: only async-signal-safe calls. Before the
// commit point nothing of the folder changed (the next run removes the temporaries); after
// it the journal is there and the next run finishes the commit.
void EndAtOnce() {
  static const char antes[] = "znmdelvo: detenido de inmediato; no se cambió ningún archivo\n";
  static const char durante[] =
      "znmdelvo: detenido de inmediato durante la confirmación; la próxima corrida en la "
      "carpeta la termina\n";
  const bool confirmando = generator::OutputSet::CommitUnderWay();
  const char* m = confirmando ? durante : antes;
  const size_t n = confirmando ? sizeof durante - 1 : sizeof antes - 1;
  [[maybe_unused]] const ssize_t escritos = ::write(STDERR_FILENO, m, n);
  ::_exit(kExitAborted);
}

extern "C" void OnInterrupt(int) {
  // A second Ctrl+C (or SIGTERM, SIGHUP) ends the program at once.
  if (gStopRequested.exchange(true)) EndAtOnce();
  ::alarm(kSegundosParaDetenerse);
}

extern "C" void OnStopTimeout(int) { EndAtOnce(); }

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Ctrl+C, SIGTERM and SIGHUP stop the run at its next test: nothing is changed then. A run
// that does not reach that test within a few seconds, or a second signal, ends at once.
struct TStopSignals {
  TStopSignals() {
    gStopRequested.store(false);
    std::signal(SIGALRM, OnStopTimeout);
    for (int s : kStopSignals) std::signal(s, OnInterrupt);
  }
  ~TStopSignals() {
    for (int s : kStopSignals) std::signal(s, SIG_DFL);
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
  // The run took the request: it stops at its own pace.
  static void Acknowledge() { ::alarm(0); }
};

void Out(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void Err(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

// The system's messages break lines with CR LF; a terminal wants LF.
QString Lines(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// Shows the progress model on the terminal (when there is one) and, where the run lets
// pending messages through, passes a Ctrl+C on to the generator.
class TVistaLineaComandos : public progress::IInfoP50View {
 public:
  TVistaLineaComandos(std::unique_ptr<progress::IInfoP50View> terminal, TDtmNmDelvo& dtm)
      : terminal_(std::move(terminal)), dtm_(dtm) {}

  void Changed(unsigned parts, bool repaintNow) override {
    if (terminal_) terminal_->Changed(parts, repaintNow);
  }
  void ProcessMessages(bool force) override {
    if (terminal_) terminal_->ProcessMessages(force);
    if (gStopRequested.load()) {
      TStopSignals::Acknowledge();
      dtm_.SetContinuarProceso(false);
    }
  }

 private:
  std::unique_ptr<progress::IInfoP50View> terminal_;
  TDtmNmDelvo& dtm_;
};

QString SinMarcas(const QString& entrada);

// The error entries on stderr, one line each (the SQL of an entry, on an indented line of
// its own, only when asked); a cause that repeats more than 20 times is summed up after its
// first 20 entries.
void MostrarErrores(TDtmGnLibre& lib, bool verbose, const QString& archivoErrores) {
  if (!lib.gBoIndErro) return;
  constexpr int kMaximoPorCausa = 20;
  std::map<QString, int> porCausa;
  std::vector<QString> orden;
  data::TClientDataSet& errores = lib.CdsRptErrores();
  std::map<QString, QString> primeraDeCausa;
  for (errores.First(); !errores.Eof(); errores.Next()) {
    const QString entrada = Lines(errores.FieldByName(QStringLiteral("TXT_ERRO")).AsString());
    QString texto = SinMarcas(entrada);
    // "Tipo: N:  mensaje": one blank after the code is enough on a terminal.
    const qsizetype dos = texto.indexOf(QStringLiteral(":  "));
    if (dos >= 0) texto.replace(dos, 3, QStringLiteral(": "));
    const qsizetype salto = texto.indexOf(QLatin1Char('\n'));
    const QString primera = salto < 0 ? texto : texto.left(salto);
    // The cause as the error report groups them, per code ("Tipo: N") as the entries go.
    const QString linea = entrada.section(QLatin1Char('\n'), 0, 0);
    const std::vector<report::TextRun> partes = report::SplitBoldMarkup(linea);
    const QString codigo = !partes.empty() && partes.front().bold ? partes.front().text : QString();
    const QString causa = codigo + u'\n' + gnlibre::CausaDeError(linea);
    const int vistos = ++porCausa[causa];
    if (vistos == 1) {
      orden.push_back(causa);
      primeraDeCausa[causa] = primera;
    }
    if (vistos > kMaximoPorCausa) continue;
    Err(primera + QLatin1Char('\n'));
    if (verbose && salto >= 0) {
      for (const QString& l : texto.mid(salto + 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Err(QStringLiteral("    ") + l + QLatin1Char('\n'));
    }
  }
  for (const QString& causa : orden) {
    const int resto = porCausa[causa] - kMaximoPorCausa;
    if (resto <= 0) continue;
    Err(QStringLiteral("… y %1 errores más del mismo tipo (%2); ver %3\n")
            .arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(resto),
                 primeraDeCausa[causa], archivoErrores));
  }
}

// The query-by-example restriction from the --where texts and --company: checked columns,
// the fixed operators, the values bound as parameters of the movement statement.
void AplicarRestricciones(const QStringList& textos, std::optional<int> empresa,
                          SClientDataSet& movimientos) {
  if (textos.isEmpty() && !empresa) return;
  host::TQbeRestriccion restriccion;
  if (empresa) {
    // The company is a bound value like any other, never SQL text.
    host::TQbeCondicion c;
    c.Campo = QStringLiteral("COD_EMPR");
    c.Valor = rtl::Variant(static_cast<std::int16_t>(*empresa));
    restriccion.Agregar(c);
  }
  for (const QString& texto : textos) {
    host::TQbeCondicion c = host::TQbeRestriccion::Interpretar(texto);
    // A column that is not the movement's is refused below, whatever its value reads as.
    const generator::TDefColumnaMovimiento* columna = generator::BuscarColumnaMovimiento(c.Campo);
    const data::TFieldType tipo = columna ? columna->tipo : data::TFieldType::String;
    if (!c.Valor.IsEmptyOrNull()) c.Valor = host::ValorTipado(c.Valor.ToString(), tipo);
    if (!c.Valor2.IsEmptyOrNull()) c.Valor2 = host::ValorTipado(c.Valor2.ToString(), tipo);
    restriccion.Agregar(c);
  }
  restriccion.ValidarCampos(generator::NombresColumnasMovimiento());
  movimientos.SetCommandText(host::AplicarRestriccionSql(movimientos.CommandText(), restriccion));
  for (const auto& [nombre, valor] : restriccion.Parametros())
    movimientos.Params().ParamByName(nombre).SetValue(valor);
}

// The text of an entry without the system's bold markup, as the report reads it.
QString SinMarcas(const QString& entrada) {
  QString t;
  for (const report::TextRun& r : report::SplitBoldMarkup(entrada)) t += r.text;
  return t;
}

// Where the report goes must be there before the run starts: a report that cannot be
// written is known before any file changes.
void ComprobarCarpetaReporte(const QString& report) {
  const QFileInfo info(report);
  const QFileInfo carpeta(info.absolutePath());
  if (!carpeta.isDir() || !carpeta.isWritable())
    throw rtl::EInOutError(
        QStringLiteral("No se puede escribir el reporte de errores en la carpeta %1")
            .arg(carpeta.absoluteFilePath()));
}

// The report written whole or not at all: into a temporary file beside it, checked to end
// as a PDF ends, flushed and renamed.
void EscribirReporte(TDtmGnLibre& lib, host::TFormaProcesosDatos& datos, const QString& report) {
  const QFileInfo info(report);
  QTemporaryFile tmp(info.absoluteFilePath() + QStringLiteral(".XXXXXX.tmp"));
  if (!tmp.open())
    throw rtl::EInOutError(QStringLiteral("No se pudo crear el reporte de errores %1: %2")
                               .arg(report, tmp.errorString()));
  tmp.close();
  report::PdfFilePreview pdf(tmp.fileName());
  lib.SetReportPreview(&pdf);
  struct TSoltar {
    TDtmGnLibre& l;
    ~TSoltar() { l.SetReportPreview(nullptr); }
  } soltar{lib};
  lib.gStRptDefinicion = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
  lib.GenerarRptError(host::gInSessionID, datos.EmpresaReporte(lib.gSmCodigoEmpresa), false);

  QFile escrito(tmp.fileName());
  const bool completo = escrito.open(QIODevice::ReadWrite) && escrito.size() > 0 &&
                        escrito.readAll().trimmed().endsWith("%%EOF") &&
                        ::fsync(escrito.handle()) == 0;
  escrito.close();
  // rename(2) replaces an old report in one step, as the files are replaced; QFile's
  // rename refuses a name that exists.
  if (!completo || ::rename(QFile::encodeName(tmp.fileName()).constData(),
                            QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
    throw rtl::EInOutError(
        QStringLiteral("No se pudo escribir completo el reporte de errores %1").arg(report));
  tmp.setAutoRemove(false);
}

QString NombreEmpresa(data::TDataSet& empresas, int codigo) {
  if (!empresas.Active()) empresas.Open();
  if (!empresas.Locate(QStringLiteral("COD_EMPR"), rtl::Variant(static_cast<std::int16_t>(codigo))))
    throw rtl::Exception(QStringLiteral("La empresa %1 no existe en GN_EMPRE").arg(codigo));
  return empresas.FieldByName(QStringLiteral("NOM_EMPR")).AsString();
}

// The server's password: ZELMAR_PASSWORD, a file only its owner can read, or the terminal.
// Without any of them the run does not start: an empty password is never used unasked.
QString ContrasenaDelServidor(const QString& archivo) {
  if (!archivo.isEmpty()) {
    struct stat st {};
    const QByteArray ruta = QFile::encodeName(archivo);
    if (::stat(ruta.constData(), &st) != 0)
      throw rtl::Exception(QStringLiteral("--password-file: no se puede leer %1").arg(archivo));
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
      throw rtl::Exception(
          QStringLiteral("--password-file: %1 no debe poder leerlo nadie más que su dueño "
                         "(chmod 600)")
              .arg(archivo));
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
      throw rtl::Exception(QStringLiteral("--password-file: no se puede leer %1").arg(archivo));
    host::ProtegerMemoriaConSecreto();
    QByteArray linea = f.readLine();
    while (linea.endsWith('\n') || linea.endsWith('\r')) linea.chop(1);
    const QString clave = QString::fromLocal8Bit(linea);
    linea.fill('\0');
    return clave;
  }
  if (!qEnvironmentVariableIsSet("ZELMAR_PASSWORD")) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
      throw rtl::Exception(QStringLiteral(
          "no hay contraseña: sin terminal, defina ZELMAR_PASSWORD o use --password-file"));
    ::close(tty);
  }
  return host::SessionPassword(QStringLiteral("Contraseña: "));
}

// Progress for logs: a line every 10 seconds that names the type in progress, where the run
// stands and the time left: "znmdelvo: avance: tipo N Nómina (2/3): 1.234.567 de 3.800.000
// movimientos; Tiempo restante: 0h:01m:05s".
class TVistaRegistro : public progress::IInfoP50View {
 public:
  TVistaRegistro(progress::TInfoP50Logic& model, const progress::TAvanceCorrida& avance)
      : model_(model), avance_(avance), ultimaMs_(rtl::MonotonicCoarseMs()) {}
  void Changed(unsigned, bool) override {}
  // Asked at every movement: the coarse clock, as the window paces itself.
  void ProcessMessages(bool) override {
    const qint64 ahora = rtl::MonotonicCoarseMs();
    if (ahora - ultimaMs_ < 10000) return;
    ultimaMs_ = ahora;
    const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
    QString tipo = model_.LTipoEnProceso();
    if (tipo.startsWith(QLatin1String("Tipo: "))) tipo = tipo.mid(6);
    tipo.replace(QStringLiteral(" — "), QStringLiteral(" "));
    Err(QStringLiteral("znmdelvo: avance: tipo %1 (%2/%3): %4; %5\n")
            .arg(tipo)
            .arg(avance_.Tipo())
            .arg(avance_.Tipos())
            .arg(avance_.TextoAvance(fs), avance_.TextoRestante(fs)));
  }

 private:
  progress::TInfoP50Logic& model_;
  const progress::TAvanceCorrida& avance_;
  qint64 ultimaMs_;  // when the last line was written
};

// No locale in the environment (a cron job): the C library's reading, which the user may
// not expect.
bool SinConfiguracionRegional() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QString v = qEnvironmentVariable(variable);
    if (v.isEmpty()) continue;
    return v == QLatin1String("C") || v == QLatin1String("POSIX") ||
           v.startsWith(QLatin1String("C."));
  }
  return true;
}

// A refused rate: the suite's message, and the form the locale in effect expects.
void ExplicarTasaNoValida(const ExportOptions& o, const QString& mensaje) {
  Err(QStringLiteral("znmdelvo: --rate: ") +
      Lines(mensaje).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n'));
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  if (o.locale.isEmpty() && SinConfiguracionRegional()) {
    Err(QStringLiteral("znmdelvo: --rate: no hay configuración regional (LC_ALL, LC_NUMERIC y "
                       "LANG no la definen): la tasa se lee como en C; %1, o indique la suya "
                       "con --locale (por ejemplo --locale es_CO)\n")
            .arg(process_form::FormaEsperadaTasa(fs).replace(0, 1, QLatin1Char('e'))));
    return;
  }
  Err(QStringLiteral("znmdelvo: --rate: ") + process_form::FormaEsperadaTasa(fs) +
      QLatin1Char('\n'));
}

// A rate far from the last committed run's in the folder goes ahead only when the user
// says so: "3.950" under en_US is a valid 3.95.
bool TasaAceptada(const ExportOptions& o, const QString& carpeta, double valor) {
  const double umbral = process_form::UmbralCambioTasa();
  const std::optional<process_form::TCambioTasa> cambio =
      process_form::CambioDeTasa(carpeta, valor, umbral);
  if (!cambio || o.acceptRateChange) return true;
  Err(QStringLiteral("znmdelvo: --rate: %1 Si es la tasa correcta, repita con "
                     "--accept-rate-change; no se cambió ningún archivo\n")
          .arg(process_form::TextoCambioTasa(*cambio, umbral, rtl::CurrentFormatSettings())));
  return false;
}

// The database the run reads, as its record names it: never the password.
generator::TOrigenCorrida OrigenDe(const ExportOptions& o) {
  generator::TOrigenCorrida origen;
  origen.Driver = o.driver;
  if (sql::MakeDialect(o.driver)->EngineKind() == sql::Engine::Sqlite) {
    origen.Archivo = QFileInfo(o.database).absoluteFilePath();
  } else {
    origen.Servidor = o.port > 0 ? QStringLiteral("%1:%2").arg(o.server).arg(o.port) : o.server;
    origen.Alias = o.alias;
  }
  return origen;
}

}  // namespace

int ParametrosConexion(const ConnectionOptions& o, SConnectionParams& params, bool nueva) {
  params = SConnectionParams();
  const std::unique_ptr<sql::Dialect> dialect = sql::MakeDialect(o.driver);
  if (dialect->EngineKind() == sql::Engine::Sqlite) {
    params.Database = o.database;
    // SQLite would make an empty database of a missing file: that is no suite database.
    if (!nueva && dialect->WouldCreateDatabase(params)) {
      Err(QStringLiteral("znmdelvo: no se encontró el archivo de base de datos: %1\n")
              .arg(o.database));
      return kExitNotStarted;
    }
    return kExitOk;
  }
  params.Database = o.alias;
  params.Server = o.server;
  params.Port = o.port;
  params.UserName = o.user;
  params.OdbcDriver = o.odbcDriver;
  params.Dsn = o.dsn;
  try {
    // Nothing is asked of the user for a connection that cannot be tried.
    dialect->CheckParams(params);
    params.Password = ContrasenaDelServidor(o.passwordFile);
  } catch (const rtl::Exception& e) {
    Err(QStringLiteral("znmdelvo: %1\n").arg(Lines(e.Message()).replace(u'\n', u' ')));
    return kExitNotStarted;
  }
  return kExitOk;
}

int RunExport(const ExportOptions& o) {
  // --- what can be checked before anything is touched
  try {
    if (!o.locale.isEmpty())
      rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(o.locale));
  } catch (const rtl::Exception& e) {
    Err(QStringLiteral("znmdelvo: --locale: %1\n").arg(e.Message()));
    return kExitUsage;
  }
  double valorDolar = 0;
  try {
    valorDolar = process_form::ValidarValorDolarEscrito(o.rate, rtl::CurrentFormatSettings());
  } catch (const rtl::Exception& e) {
    ExplicarTasaNoValida(o, e.Message());
    return kExitUsage;
  }
  if (!(valorDolar > 0)) {
    Err(QStringLiteral("znmdelvo: --rate: el valor de Pesos por Dólar debe ser mayor que cero\n"));
    return kExitUsage;
  }
  if (!o.root.isEmpty()) rtl::SetInstallationRoot(o.root);

  SConnectionParams params;
  if (const int code = ParametrosConexion(o, params); code != kExitOk) return code;

  try {
    // From the connection to the run's end: a stop signal ends it whatever it waits for.
    std::optional<TStopSignals> senales(std::in_place);
    if (!o.report.isEmpty()) ComprobarCarpetaReporte(o.report);

    // The base form's non-visual part, without its window: the connection, the company
    // datasets and the general-purpose query the account rules are asked on.
    host::TFormaProcesosDatos datos;
    SDCOMConnection& cnx = datos.DCOMCnction();
    cnx.SetServerGUID(process_form::ServidorDatosGUID());
    cnx.SetServerName(process_form::ServidorDatosNombre());
    cnx.SetDatabase(o.driver, params);
    host::OlvidarSecreto(params.Password);
    datos.Abrir();

    host::Application().SetTag(o.company);
    TDtmGnLibre lib;
    lib.InicLog();
    lib.gSmCodigoEmpresa = static_cast<std::int16_t>(o.company);
    lib.gStCodProg = QStringLiteral("ZNmDelvo");
    // The report and the record name the same user: the one given, or the account the
    // program runs as.
    lib.gStCodUsua = o.user.isEmpty() ? rtl::UsuarioDelSistema() : o.user;

    TNmDelvoServicios servicios;
    servicios.DCOMCnction = &cnx;
    servicios.QryGeneral = &datos.QryGeneral();
    servicios.CdsGnEmpre = &datos.CdsGnEmpre();
    servicios.DtmGnLibre = &lib;
    TDtmNmDelvo dtm(servicios, nullptr, o.output);

    if (!TasaAceptada(o, dtm.PathArchivoSalida(), valorDolar)) return kExitUsage;

    TDtmNmDelvo::TSolicitud solicitud;
    solicitud.Usuario = lib.gStCodUsua;
    solicitud.Sesion = host::gInSessionID;
    solicitud.Origen = OrigenDe(o);
    solicitud.CodigoEmpresa = o.company;
    solicitud.TasaEscrita = o.rate;
    solicitud.Locale = o.locale.isEmpty() ? QLocale().name() : o.locale;
    if (o.companyOnly) solicitud.Restricciones << QStringLiteral("COD_EMPR = %1").arg(o.company);
    solicitud.Restricciones << o.where;
    try {
      solicitud.NombreEmpresa = NombreEmpresa(datos.CdsGnEmpre(), o.company);
    } catch (const rtl::Exception& e) {
      Err(QStringLiteral("znmdelvo: --company: %1\n").arg(e.Message()));
      return kExitUsage;
    }
    try {
      AplicarRestricciones(o.where, o.companyOnly ? std::optional<int>(o.company) : std::nullopt,
                           dtm.QryNmNCMov());
    } catch (const rtl::Exception& e) {
      Err(QStringLiteral("znmdelvo: --where: %1\n").arg(Lines(e.Message())));
      return kExitUsage;
    }
    if (o.strict) solicitud.Estricto = true;
    dtm.SetSolicitud(solicitud);
    dtm.SetEnsayo(o.dryRun);

    // One line for the whole run, only on a terminal: a scheduled job's log gets lines every
    // 10 seconds when asked, or nothing.
    std::unique_ptr<progress::TBarraCorrida> barra;
    const int columnas = progress::TerminalColumns(stderr);
    if (!o.quiet && !o.progressLog && columnas > 0) {
      barra = std::make_unique<progress::TBarraCorrida>(
          [](const QByteArray& bytes) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
          },
          columnas, progress::TerminalSupportsTrueColor());
    }
    // The log's lines read where the whole run stands.
    progress::TAvanceCorrida avanceRegistro;
    dtm.SetVistaProgreso(
        [&](progress::TInfoP50Logic& model) -> std::unique_ptr<progress::IInfoP50View> {
          std::unique_ptr<progress::IInfoP50View> vista;
          if (barra) {
            barra->SetTotales(dtm.MovimientosPorProcesar(), dtm.TiposPorProcesar());
            vista = barra->VistaDeTipo(model);
          }
          if (o.progressLog) {
            avanceRegistro.SetTotales(dtm.MovimientosPorProcesar(), dtm.TiposPorProcesar());
            vista = std::make_unique<progress::TVistaDeAvance>(
                avanceRegistro, model, std::make_unique<TVistaRegistro>(model, avanceRegistro));
          }
          return std::make_unique<TVistaLineaComandos>(std::move(vista), dtm);
        });
    // The line shows at once: reading the movements of a large run takes seconds.
    if (barra) barra->Empezar();
    dtm.SetValorDolar(valorDolar);

    process_form::TCorrida corrida;
    try {
      // As the form runs and times it: the run alone, not the connection before it.
      corrida = process_form::CorrerProceso(dtm, &lib);
      senales.reset();
    } catch (const rtl::Exception& e) {
      // The run left before its end: its error entries, then why nothing was changed.
      barra.reset();
      MostrarErrores(lib, o.verbose, dtm.RutaArchivoErrores());
      Err(QStringLiteral("znmdelvo: %1\n").arg(Lines(e.Message())));
      return kExitNotStarted;
    }

    const auto resultado = corrida.Resultado;
    if (barra) barra->Terminar(process_form::TextoResultado(resultado));
    const bool conRegistro = dtm.Salida() == TDtmNmDelvo::TSalida::Ensayo ||
                             dtm.Salida() == TDtmNmDelvo::TSalida::Confirmada;
    if (o.json) {
      if (conRegistro) Out(QString::fromUtf8(dtm.Corrida().ToJsonBytes()));
    } else if (!o.quiet) {
      Out(Lines(process_form::MensajeResultado(resultado, corrida.Duracion,
                                               rtl::CurrentFormatSettings())) +
          QLatin1Char('\n'));
      for (const QString& linea : dtm.ResumenSalida()) Out(linea + QLatin1Char('\n'));
      if (dtm.Salida() == TDtmNmDelvo::TSalida::Ensayo)
        Out(QString::fromUtf8(dtm.Corrida().ToJsonBytes()));
    }
    MostrarErrores(lib, o.verbose, dtm.RutaArchivoErrores());

    int codigo = kExitOk;
    switch (resultado) {
      case process_form::TResultadoProceso::Abortado:
        return kExitAborted;
      case process_form::TResultadoProceso::ConErrores:
        codigo = kExitErrors;
        break;
      case process_form::TResultadoProceso::Exitoso:
        break;
    }

    if (!o.report.isEmpty()) {
      // The report the process form's Errors button prints, written to a PDF file.
      try {
        EscribirReporte(lib, datos, o.report);
        if (!o.quiet && !o.json) Out(QStringLiteral("%1: reporte de errores\n").arg(o.report));
      } catch (const rtl::Exception& e) {
        // The files are in place; only the report is missing.
        Err(QStringLiteral("znmdelvo: %1\n").arg(e.Message()));
        return kExitErrors;
      }
    }
    return codigo;
  } catch (const rtl::Exception& e) {
    Err(QStringLiteral("znmdelvo: %1\n").arg(Lines(e.Message())));
    return kExitNotStarted;
  } catch (const std::bad_alloc&) {
    Err(QStringLiteral("znmdelvo: memoria insuficiente; no se cambió ningún archivo\n"));
    return kExitNotStarted;
  } catch (const std::exception& e) {
    Err(QStringLiteral("znmdelvo: %1\n").arg(QString::fromUtf8(e.what())));
    return kExitNotStarted;
  }
}

int RunVerify(const VerifyOptions& o) {
  if (o.repair) {
    try {
      // Under the lock, as a run would: the commit is finished and the temporaries go.
      generator::OutputSet carpeta(o.output);
    } catch (const rtl::Exception& e) {
      Err(QStringLiteral("znmdelvo: verify --repair: %1\n").arg(Lines(e.Message())));
      return kExitNotStarted;
    }
  }
  const QStringList diferencias = generator::VerificarCarpeta(o.output);
  if (o.json) {
    // {"folder": ..., "agrees": true|false, "differences": [...]} for a script to read.
    const QJsonObject j{{QStringLiteral("folder"), o.output},
                        {QStringLiteral("agrees"), diferencias.isEmpty()},
                        {QStringLiteral("differences"), QJsonArray::fromStringList(diferencias)}};
    Out(QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Indented)));
    return diferencias.isEmpty() ? kExitOk : kExitErrors;
  }
  if (diferencias.isEmpty()) {
    Out(QStringLiteral("%1: los archivos coinciden con el registro de la corrida\n").arg(o.output));
    return kExitOk;
  }
  for (const QString& d : diferencias) Out(d + QLatin1Char('\n'));
  return kExitErrors;
}

}  // namespace znmdelvo
