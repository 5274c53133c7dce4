#include "ExportCommand.h"

#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "host/core/Application.h"
#include "host/core/FormaProcesosDatos.h"
#include "host/core/QbeRestriction.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "host/core/SessionPassword.h"
#include "platform/report/PreviewSink.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/TextFile.h"
#include "process_form/core/NmDelvoLogic.h"
#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"

#include <QRegularExpression>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace znmdelvo {

namespace {

std::atomic<bool> gStopRequested{false};

extern "C" void OnInterrupt(int) {
  gStopRequested.store(true);
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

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
    if (gStopRequested.load()) dtm_.SetContinuarProceso(false);
  }

 private:
  std::unique_ptr<progress::IInfoP50View> terminal_;
  TDtmNmDelvo& dtm_;
};

// The types of the movement columns a restriction may name.
data::TFieldType TipoColumnaMovimiento(const QString& campo) {
  const QString c = campo.toUpper();
  if (c == QLatin1String("COD_EMPR") || c == QLatin1String("COD_CONT") ||
      c == QLatin1String("COD_CCOS"))
    return data::TFieldType::SmallInt;
  if (c == QLatin1String("FEC_PROC")) return data::TFieldType::DateTime;
  if (c == QLatin1String("VAL_TRAN") || c == QLatin1String("COD_TERC"))
    return data::TFieldType::Float;
  return data::TFieldType::String;
}

const QStringList kColumnasMovimiento = {
    QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONT"), QStringLiteral("TIP_CONT"),
    QStringLiteral("FEC_PROC"), QStringLiteral("COD_CUEN"), QStringLiteral("VAL_TRAN"),
    QStringLiteral("NAT_TRAN"), QStringLiteral("COD_TERC"), QStringLiteral("COD_CCOS")};

// The query-by-example restriction from the --where texts: checked columns, the fixed
// operators, the values bound as parameters of the movement statement.
void AplicarRestricciones(const QStringList& textos, SClientDataSet& movimientos) {
  if (textos.isEmpty()) return;
  host::TQbeRestriccion restriccion;
  for (const QString& texto : textos) {
    host::TQbeCondicion c = host::TQbeRestriccion::Interpretar(texto);
    const data::TFieldType tipo = TipoColumnaMovimiento(c.Campo);
    if (!c.Valor.IsEmptyOrNull()) c.Valor = host::ValorTipado(c.Valor.ToString(), tipo);
    if (!c.Valor2.IsEmptyOrNull()) c.Valor2 = host::ValorTipado(c.Valor2.ToString(), tipo);
    restriccion.Agregar(c);
  }
  restriccion.ValidarCampos(kColumnasMovimiento);
  movimientos.SetCommandText(host::AplicarRestriccionSql(movimientos.CommandText(), restriccion));
  for (const auto& [nombre, valor] : restriccion.Parametros())
    movimientos.Params().ParamByName(nombre).SetValue(valor);
}

QString SinMarcas(const QString& entrada) {
  QString t = entrada;
  t.remove(QStringLiteral("<b>"));
  t.remove(QStringLiteral("</b>"));
  return t;
}

}  // namespace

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
    Err(Lines(e.Message()) + QLatin1Char('\n'));
    return kExitUsage;
  }
  if (!o.root.isEmpty()) rtl::SetInstallationRoot(o.root);

  SConnectionParams params;
  if (o.driver == QLatin1String("SQLITE")) {
    params.Database = o.database;
    // SQLite would make an empty database of a missing file: that is no suite database.
    if (!rtl::FileExists(o.database)) {
      Err(QStringLiteral("znmdelvo: database file not found: %1\n").arg(o.database));
      return kExitNotStarted;
    }
  } else {
    params.Database = o.alias;
    params.Server = o.server;
    params.Port = o.port;
    params.UserName = o.user;
    params.Password = host::SessionPassword(QStringLiteral("Password: "));
  }

  try {
    // The base form's non-visual part, without its window: the connection, the company
    // datasets and the general-purpose query the account rules are asked on.
    host::TFormaProcesosDatos datos;
    SDCOMConnection& cnx = datos.DCOMCnction();
    cnx.SetServerGUID(QStringLiteral("{5D59D6C8-E153-41E3-A914-351030C2CA12}"));
    cnx.SetServerName(QStringLiteral("ZNmDelvo.ZNmDelvoDmr"));
    cnx.SetDatabase(o.driver, params);
    params.Password.fill(QLatin1Char('\0'));
    datos.Abrir();

    host::Application().SetTag(o.company);
    TDtmGnLibre lib;
    lib.InicLog();
    lib.gSmCodigoEmpresa = static_cast<std::int16_t>(o.company);
    lib.gStCodProg = QStringLiteral("ZNmDelvo");

    TNmDelvoServicios servicios;
    servicios.DCOMCnction = &cnx;
    servicios.QryGeneral = &datos.QryGeneral();
    servicios.CdsGnEmpre = &datos.CdsGnEmpre();
    servicios.DtmGnLibre = &lib;
    TDtmNmDelvo dtm(servicios, nullptr, o.output);

    try {
      AplicarRestricciones(o.where, dtm.QryNmNCMov());
    } catch (const rtl::Exception& e) {
      Err(QStringLiteral("znmdelvo: --where: %1\n").arg(Lines(e.Message())));
      return kExitUsage;
    }

    const bool barra = !o.quiet;
    progress::InfoP50ViewFactory terminal = progress::InfoP50TerminalFactory(stderr);
    dtm.SetVistaProgreso(
        [&](progress::TInfoP50Logic& model) -> std::unique_ptr<progress::IInfoP50View> {
          return std::make_unique<TVistaLineaComandos>(barra ? terminal(model) : nullptr, dtm);
        });
    dtm.SetValorDolar(valorDolar);

    gStopRequested.store(false);
    std::signal(SIGINT, OnInterrupt);
    // As the form times it: the run alone, not the connection before it.
    const rtl::TDateTime t0 = rtl::Now();
    dtm.IniciarProceso();
    std::signal(SIGINT, SIG_DFL);

    const auto resultado =
        process_form::ResultadoDelProceso(dtm.ContinuarProceso(), dtm.HuboError());
    Out(Lines(process_form::MensajeResultado(resultado, rtl::Now() - t0,
                                             rtl::CurrentFormatSettings())) +
        QLatin1Char('\n'));
    for (const auto& a : dtm.ArchivosEscritos()) {
      Out(QStringLiteral("%1: %2 entries, %3 detail lines\n")
              .arg(a.Ruta)
              .arg(a.Asientos)
              .arg(a.Detalles));
    }

    if (lib.gBoIndErro) {
      // The entries, also kept in the error file beside the flat files for batch runs.
      QString texto;
      data::TClientDataSet& errores = lib.CdsRptErrores();
      for (errores.First(); !errores.Eof(); errores.Next()) {
        const QString linea = SinMarcas(errores.FieldByName(QStringLiteral("TXT_ERRO")).AsString());
        Err(Lines(linea) + QLatin1Char('\n'));
        texto += linea + QStringLiteral("\r\n");
      }
      try {
        rtl::TextFileWriter f = rtl::TextFileWriter::Create(dtm.RutaArchivoErrores());
        f.Write(texto);
        f.Close();
        Out(QStringLiteral("%1: errors\n").arg(dtm.RutaArchivoErrores()));
      } catch (const rtl::Exception& e) {
        Err(QStringLiteral("znmdelvo: %1\n").arg(e.Message()));
      }
    }

    if (!o.report.isEmpty()) {
      // The report the process form's Errors button prints, written to a PDF file.
      report::PdfFilePreview pdf(o.report);
      lib.SetReportPreview(&pdf);
      lib.gStCodUsua = o.user.isEmpty() ? qEnvironmentVariable("USER") : o.user;
      lib.gStRptDefinicion = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
      lib.GenerarRptError(host::gInSessionID, datos.EmpresaReporte(lib.gSmCodigoEmpresa), false);
      lib.SetReportPreview(nullptr);
      Out(QStringLiteral("%1: error report\n").arg(o.report));
    }

    switch (resultado) {
      case process_form::TResultadoProceso::Abortado:
        return kExitAborted;
      case process_form::TResultadoProceso::ConErrores:
        return kExitErrors;
      case process_form::TResultadoProceso::Exitoso:
        break;
    }
    return kExitOk;
  } catch (const rtl::Exception& e) {
    std::signal(SIGINT, SIG_DFL);
    Err(QStringLiteral("znmdelvo: %1\n").arg(Lines(e.Message())));
    return kExitNotStarted;
  } catch (const std::exception& e) {
    std::signal(SIGINT, SIG_DFL);
    Err(QStringLiteral("znmdelvo: %1\n").arg(QString::fromUtf8(e.what())));
    return kExitNotStarted;
  }
}

}  // namespace znmdelvo
