// The error report: the client-side error list followed by the error-log rows the server
// wrote for the same session, under the company's header.
#include "general_library/UGnLibre.h"

#include "general_library/ErrorReportSummary.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/DataSource.h"
#include "platform/report/PreviewSink.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

#include <algorithm>
#include <optional>

namespace {

// The fixed captions of the footer: the product and, in italics, its maker.
const QString kProducto = QStringLiteral("Zelmar - Gestión Humana");
const QString kFabricante = QStringLiteral("Sistemas Zelmar");

// The error log's rows of a session, the seven columns the report shows; the library gives
// the server this provider when the report first asks it.
const QString kProveedorLog = QStringLiteral("DtsPGnDloge");
const char* const kLogErrores =
    "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO\r\n"
    "FROM GN_DLOGE\r\n"
    "WHERE COD_EMPR = :PSM_COD_EMPR\r\n"
    "  AND RMT_LOGP = :PIN_RMT_LOGP\r\n"
    "ORDER BY RMT_ERRO\r\n";

constexpr int kGrisLineas = 15329769;  // E9E9E9: the odd lines of each band

report::TextObject& Texto(report::Band& band, double x, double y, double width, double height,
                          const QString& text, double sizePt, bool bold = false) {
  report::TextObject& t = band.AddText(x, y, width, height, text);
  t.font.family = QStringLiteral("Arial");
  t.font.sizePt = sizePt;
  t.font.bold = bold;
  return t;
}

// One line per row of a source: the whole width, growing with its text, the system's <b>
// markup rendered. An entry is kept on one page; only one taller than a page goes on over
// the next.
void BandaLista(report::ReportDefinition& def, const QString& source) {
  report::Band& band = def.AddBand(report::BandKind::MasterData, 5, source);
  band.allowSplit = false;
  report::TextObject& t =
      Texto(band, 0, 0, 195.9, 5, QStringLiteral("[%1.\"TXT_ERRO\"]").arg(source), 10);
  t.stretch = true;
  t.allowHtmlTags = true;
  t.highlight.condition = QStringLiteral("(<LINE> MOD 2)<>0");
  t.highlight.color = report::ColorFromRgbInt(kGrisLineas);
}

// The summary before the list: its lines, then the causes with their counts, then a gap.
void BandasResumen(report::ReportDefinition& def) {
  report::Band& lineas = def.AddBand(report::BandKind::MasterData, 5, QStringLiteral("Resumen"));
  report::TextObject& t =
      Texto(lineas, 0, 0, 195.9, 5, QStringLiteral("[Resumen.\"TXT_RESU\"]"), 9);
  t.stretch = true;
  t.allowHtmlTags = true;
  report::Band& causas = def.AddBand(report::BandKind::MasterData, 4.5, QStringLiteral("Causas"));
  Texto(causas, 0, 0, 22, 4.5, QStringLiteral("[Causas.\"CANTIDAD\"]"), 8).hAlign =
      report::HAlign::Right;
  Texto(causas, 25, 0, 170.9, 4.5, QStringLiteral("[Causas.\"CAUSA\"]"), 8).stretch = true;
  def.AddBand(report::BandKind::MasterData, 4);  // the gap before the list
}

report::ReportDefinition DefinicionRptErrores() {
  report::ReportDefinition def;
  def.name = QStringLiteral("RptErrores");
  // Letter, portrait, 10 mm on every side: the defaults of the page.
  def.page = report::PageSetup();

  // " Globales" and " Reporte" in the designer; gStDateFormat and gSmCodEmpr get no value
  // and are printed nowhere.
  for (const char* name : {"gStCodUsua", "gStDateFormat", "gStNomProg", "gStRptDefinicion",
                           "gStTituloReporte", "gSmCodEmpr"}) {
    def.variables.insert(QString::fromLatin1(name), QString());
  }

  report::Band& header = def.AddBand(report::BandKind::PageHeader, 25);
  report::PictureObject& logo =
      header.AddPicture(0, 0, 40, 25, QStringLiteral("QryGnEmpre"), QStringLiteral("BMP_REPO"));
  logo.center = true;
  // A small logo at its own resolution, not blown up blurred.
  logo.enlarge = false;
  report::TextObject& nombre =
      Texto(header, 40, 3, 120, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 10, true);
  nombre.stretch = true;
  Texto(header, 110, 8, 50, 4, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 8, true);
  Texto(header, 40, 12, 120, 4, QStringLiteral("[gStTituloReporte]"), 8, true);
  Texto(header, 40, 16, 120, 4, QStringLiteral("[gStRptDefinicion]"), 8, true);
  const char* const marcas[] = {"Página [PAGE#] de [TOTALPAGES#]", "Fecha: [DATE]", "Hora: [TIME]"};
  for (int i = 0; i < 3; ++i) {
    report::TextObject& t =
        Texto(header, 170, 8 + 4 * i, 26, 4, QString::fromUtf8(marcas[i]), 6, true);
    t.vAlign = report::VAlign::Center;
  }

  BandasResumen(def);
  BandaLista(def, QStringLiteral("CdsRptErrores"));
  BandaLista(def, QStringLiteral("QryGnDloge"));

  report::Band& footer = def.AddBand(report::BandKind::PageFooter, 4);
  Texto(footer, 0, 0, 40, 4, QStringLiteral("Zelmar: [gStNomProg]"), 8).hAlign =
      report::HAlign::Right;
  Texto(footer, 60, 0, 50, 4, QStringLiteral("Usuario: [gStCodUsua]"), 8);
  Texto(footer, 110, 0, 50, 4, kProducto, 8);
  Texto(footer, 160, 0, 35.9, 4, kFabricante, 8).font.italic = true;
  return def;
}

}  // namespace

struct TDtmGnLibre::TRptErrores {
  struct TCorrida {
    rtl::TDateTime Inicio = 0;
    int PrimeraFila = 0;  // its first entry in the error list
    QString Resultado;    // empty while it goes on
    std::vector<gnlibre::TCausaError> Advertencias;
  };

  report::Report RptErrores{DefinicionRptErrores()};
  // The error list as the report reads it: its rows, each run's under a header line.
  report::DataSetSource frxDtsErrorres{QStringLiteral("CdsRptErrores"), nullptr};
  report::MemoryDataSource lista{QStringLiteral("CdsRptErrores"), {QStringLiteral("TXT_ERRO")}};
  report::MemoryDataSource resumen{QStringLiteral("Resumen"), {QStringLiteral("TXT_RESU")}};
  report::MemoryDataSource causas{QStringLiteral("Causas"),
                                  {QStringLiteral("CANTIDAD"), QStringLiteral("CAUSA")}};
  std::vector<TCorrida> corridas;
  std::optional<std::int32_t> sesion;  // set by GenerarRptError
  report::DataSetSource frxDtsGnDloge{QStringLiteral("QryGnDloge"), nullptr};
  report::DataSetSource frxDtsGnEmpre{QStringLiteral("QryGnEmpre"), nullptr};
  std::unique_ptr<SClientDataSet> QryGnDloge;
};

TDtmGnLibre::TRptErrores& TDtmGnLibre::RptErroresParts() {
  if (!rptErrores_) {
    rptErrores_ = std::make_shared<TRptErrores>();
    report::Report& r = rptErrores_->RptErrores;
    r.SetDataSource(&rptErrores_->lista);
    r.SetDataSource(&rptErrores_->resumen);
    r.SetDataSource(&rptErrores_->causas);
    r.SetDataSource(&rptErrores_->frxDtsGnDloge);
    r.SetDataSource(&rptErrores_->frxDtsGnEmpre);
    r.OnGetValue = [this](const QString& VarName, rtl::Variant& Value) {
      RptErroresGetValue(VarName, Value);
    };
  }
  return *rptErrores_;
}

report::Report& TDtmGnLibre::RptErrores() { return RptErroresParts().RptErrores; }

SClientDataSet& TDtmGnLibre::QryGnDloge() {
  TRptErrores& parts = RptErroresParts();
  if (!parts.QryGnDloge) {
    auto qry = std::make_unique<SClientDataSet>();
    qry->SetName(QStringLiteral("QryGnDloge"));
    qry->SetProviderName(kProveedorLog);
    data::TParams& params = qry->Params();
    params.CreateParam(data::TFieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"),
                       data::TParamType::Input);
    params.CreateParam(data::TFieldType::Integer, QStringLiteral("PIN_RMT_LOGP"),
                       data::TParamType::Input);
    params.CreateParam(data::TFieldType::String, QStringLiteral("PST_COD_PROG"),
                       data::TParamType::Input);
    parts.QryGnDloge = std::move(qry);
  }
  return *parts.QryGnDloge;
}

void TDtmGnLibre::RptErroresGetValue(const QString& VarName, rtl::Variant& Value) {
  if (VarName == QLatin1String("gStCodUsua")) {
    Value = gStCodUsua;
  } else if (VarName == QLatin1String("gStNomProg")) {
    Value = gStCodProg;
  } else if (VarName == QLatin1String("gStTituloReporte")) {
    Value = gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
  } else if (VarName == QLatin1String("gStRptDefinicion")) {
    Value = gStRptDefinicion;
  }
}

void TDtmGnLibre::IniciarCorridaRpt(rtl::TDateTime pTDInicio) {
  TRptErrores& parts = RptErroresParts();
  const int filas = CdsRptErrores().Active() ? CdsRptErrores().RecordCount() : 0;
  parts.corridas.push_back({pTDInicio, filas, QString()});
}

void TDtmGnLibre::TerminarCorridaRpt(const QString& pStResultado) {
  TRptErrores& parts = RptErroresParts();
  if (!parts.corridas.empty()) parts.corridas.back().Resultado = pStResultado;
}

void TDtmGnLibre::AdvertenciasCorridaRpt(const std::vector<gnlibre::TCausaError>& pPorCausa) {
  TRptErrores& parts = RptErroresParts();
  if (!parts.corridas.empty()) parts.corridas.back().Advertencias = pPorCausa;
}

namespace {

QString Cuenta(int n) {
  return rtl::FormatFloat(QStringLiteral("#,##0"), n, rtl::CurrentFormatSettings());
}

QString Errores(int n) {
  return n == 1 ? QStringLiteral("1 error") : Cuenta(n) + QStringLiteral(" errores");
}

QString Momento(rtl::TDateTime t) {
  return rtl::FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), t, rtl::CurrentFormatSettings());
}

const QString kSinErrores = QStringLiteral("Proceso sin errores");

}  // namespace

std::shared_ptr<const report::PreparedReport> TDtmGnLibre::PrepararRptErrores(
    data::TDataSet* pQryGnEmpre, data::TDataSet* pQryGnDloge) {
  TRptErrores& parts = RptErroresParts();
  parts.frxDtsErrorres.SetDataSet(&CdsRptErrores());
  parts.frxDtsGnDloge.SetDataSet(pQryGnDloge);
  parts.frxDtsGnEmpre.SetDataSet(pQryGnEmpre);

  // The entries as they stand, then the server's rows.
  QStringList entradas;
  const report::IReportDataSource& cds = parts.frxDtsErrorres;
  const int filas = CdsRptErrores().Active() ? cds.RowCount() : 0;
  for (int i = 0; i < filas; ++i) entradas << cds.FieldText(i, QStringLiteral("TXT_ERRO"));
  QStringList servidor;
  const int filasServidor = pQryGnDloge ? parts.frxDtsGnDloge.RowCount() : 0;
  for (int i = 0; i < filasServidor; ++i)
    servidor << parts.frxDtsGnDloge.FieldText(i, QStringLiteral("TXT_ERRO"));

  // Runs whose marks no longer fit the list (it was emptied since) are left out.
  std::vector<TRptErrores::TCorrida> corridas;
  for (const auto& c : parts.corridas)
    if (c.PrimeraFila <= filas) corridas.push_back(c);
  auto finDe = [&](size_t i) {
    return i + 1 < corridas.size() ? std::min(corridas[i + 1].PrimeraFila, filas) : filas;
  };

  parts.lista.Clear();
  int siguiente = 0;
  for (size_t i = 0; i < corridas.size(); ++i) {
    for (; siguiente < std::min(corridas[i].PrimeraFila, filas); ++siguiente)
      parts.lista.AddRow({entradas[siguiente]});
    parts.lista.AddRow(
        {QStringLiteral("<b>Proceso del ") + Momento(corridas[i].Inicio) + QStringLiteral("</b>")});
    if (finDe(i) <= siguiente) parts.lista.AddRow({kSinErrores});
  }
  for (; siguiente < filas; ++siguiente) parts.lista.AddRow({entradas[siguiente]});

  parts.resumen.Clear();
  parts.resumen.AddRow({QStringLiteral("<b>Resumen</b>")});
  if (!corridas.empty()) {
    const auto& ultima = corridas.back();
    const int propios = finDe(corridas.size() - 1) - std::min(ultima.PrimeraFila, filas);
    parts.resumen.AddRow(
        {QStringLiteral("Resultado: ") +
         (ultima.Resultado.isEmpty() ? QStringLiteral("Proceso en curso") : ultima.Resultado) +
         QStringLiteral(" — inicio ") + Momento(ultima.Inicio) + QStringLiteral(" — ") +
         Errores(propios)});
    if (corridas.size() > 1) {
      parts.resumen.AddRow({QStringLiteral("Procesos desde la carga del módulo: ") +
                            Cuenta(static_cast<int>(corridas.size()))});
    }
  }
  QString sesion = QStringLiteral("Usuario: ") + gStCodUsua;
  if (parts.sesion) sesion += QStringLiteral(" — Sesión: ") + QString::number(*parts.sesion);
  parts.resumen.AddRow({sesion});
  const QStringList todas = entradas + servidor;
  if (todas.isEmpty()) {
    parts.resumen.AddRow({QStringLiteral("<b>") + kSinErrores + QStringLiteral("</b>")});
  } else {
    parts.resumen.AddRow({QStringLiteral("Errores en el reporte: ") +
                          Cuenta(static_cast<int>(todas.size())) + QStringLiteral(". Por causa:")});
  }
  // The last run's warnings, apart: its movements were written as the suite writes them.
  if (!corridas.empty() && !corridas.back().Advertencias.empty()) {
    int total = 0;
    for (const gnlibre::TCausaError& a : corridas.back().Advertencias) total += a.Cantidad;
    parts.resumen.AddRow({QStringLiteral("<b>Advertencias</b> del último proceso: ") +
                          Cuenta(total) + QStringLiteral(". Por causa:")});
    for (const gnlibre::TCausaError& a : corridas.back().Advertencias)
      parts.resumen.AddRow(
          {QStringLiteral("    ") + Cuenta(a.Cantidad) + QStringLiteral("  ") + a.Causa});
  }
  parts.causas.Clear();
  for (const gnlibre::TCausaError& c : gnlibre::AgruparCausas(todas))
    parts.causas.AddRow({Cuenta(c.Cantidad), c.Causa});

  // The document speaks of itself: the report's title, the user, the company.
  report::DocumentInfo& info = parts.RptErrores.EditDefinition().info;
  info.title = gStRptDefinicion.trimmed().isEmpty() ? QStringLiteral("Reporte de Errores")
                                                    : gStRptDefinicion;
  info.author = gStCodUsua;
  info.subject.clear();
  if (pQryGnEmpre) {
    const int fila = parts.frxDtsGnEmpre.CurrentRow();
    if (fila >= 0 && fila < parts.frxDtsGnEmpre.RowCount())
      info.subject = parts.frxDtsGnEmpre.FieldText(fila, QStringLiteral("NOM_EMPR"));
  }
  return parts.RptErrores.Prepare();
}

void TDtmGnLibre::SetReportPreview(report::IReportPreview* preview) { reportPreview_ = preview; }

void TDtmGnLibre::GenerarRptError(std::int32_t pInSessionID, SClientDataSet& pQryGnEmpre,
                                  bool pBoCliente) {
  Q_UNUSED(pBoCliente);  // kept for the callers; the report is the same either way
  if (reportPreview_ == nullptr) {
    // A window that never appears would look like a report without errors.
    throw rtl::Exception(QStringLiteral("No hay una vista previa para mostrar el reporte"));
  }
  SClientDataSet& dloge = QryGnDloge();
  dloge.SetRemoteServer(pQryGnEmpre.RemoteServer());
  if (SDCOMConnection* cnx = dloge.RemoteServer())
    cnx->Server().EnsureProvider(kProveedorLog, SProvider::Kind::Fixed,
                                 QString::fromLatin1(kLogErrores));
  dloge.Close();
  dloge.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
  dloge.Params().ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(pInSessionID);
  RptErroresParts().sesion = pInSessionID;
  // PST_COD_PROG stays unset: the provider answers for the company and the session.
  dloge.Open();
  const std::shared_ptr<const report::PreparedReport> prepared =
      PrepararRptErrores(&pQryGnEmpre, &dloge);
  reportPreview_->ShowPreview(prepared);
}
