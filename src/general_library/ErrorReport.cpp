// The error report: the client-side error list followed by the error-log rows the server
// wrote for the same session, under the company's header.
#include "general_library/UGnLibre.h"

#include "host/core/SClientDataSet.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/PreviewSink.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"

namespace {

// The fixed captions of the footer: the product and, in italics, its maker.
const QString kProducto = QStringLiteral("Zelmar - Gestión Humana");
const QString kFabricante = QStringLiteral("Sistemas Zelmar");

constexpr int kGrisLineas = 15329769;  // E9E9E9: the odd lines of each band

report::TextObject& Texto(report::Band& band, double x, double y, double width, double height,
                          const QString& text, double sizePt, bool bold = false) {
  report::TextObject& t = band.AddText(x, y, width, height, text);
  t.font.family = QStringLiteral("Arial");
  t.font.sizePt = sizePt;
  t.font.bold = bold;
  return t;
}

// One line per row of a source: the whole width, growing with its text, the band free to
// go on over the next page, the system's <b> markup rendered.
void BandaLista(report::ReportDefinition& def, const QString& source) {
  report::Band& band = def.AddBand(report::BandKind::MasterData, 5, source);
  band.allowSplit = true;
  report::TextObject& t =
      Texto(band, 0, 0, 195.9, 5, QStringLiteral("[%1.\"TXT_ERRO\"]").arg(source), 10);
  t.stretch = true;
  t.allowHtmlTags = true;
  t.highlight.condition = QStringLiteral("(<LINE> MOD 2)<>0");
  t.highlight.color = report::ColorFromRgbInt(kGrisLineas);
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
  report::TextObject& nombre =
      Texto(header, 40, 3, 120, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 10, true);
  nombre.stretch = true;
  Texto(header, 110, 8, 50, 4, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 8, true);
  Texto(header, 40, 12, 120, 4, QStringLiteral("[gStTituloReporte]"), 8, true);
  Texto(header, 40, 16, 120, 4, QStringLiteral("[gStRptDefinicion]"), 8, true);
  const char* const marcas[] = {"Página: [PAGE#]", "Fecha: [DATE]", "Hora: [TIME]"};
  for (int i = 0; i < 3; ++i) {
    report::TextObject& t =
        Texto(header, 170, 8 + 4 * i, 26, 4, QString::fromUtf8(marcas[i]), 6, true);
    t.vAlign = report::VAlign::Center;
  }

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
  report::Report RptErrores{DefinicionRptErrores()};
  report::DataSetSource frxDtsErrorres{QStringLiteral("CdsRptErrores"), nullptr};
  report::DataSetSource frxDtsGnDloge{QStringLiteral("QryGnDloge"), nullptr};
  report::DataSetSource frxDtsGnEmpre{QStringLiteral("QryGnEmpre"), nullptr};
  std::unique_ptr<SClientDataSet> QryGnDloge;
};

TDtmGnLibre::TRptErrores& TDtmGnLibre::RptErroresParts() {
  if (!rptErrores_) {
    rptErrores_ = std::make_shared<TRptErrores>();
    report::Report& r = rptErrores_->RptErrores;
    r.SetDataSource(&rptErrores_->frxDtsErrorres);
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
    qry->SetProviderName(QStringLiteral("DtsPGnDloge"));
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

std::shared_ptr<const report::PreparedReport> TDtmGnLibre::PrepararRptErrores(
    data::TDataSet* pQryGnEmpre, data::TDataSet* pQryGnDloge) {
  TRptErrores& parts = RptErroresParts();
  parts.frxDtsErrorres.SetDataSet(&CdsRptErrores());
  parts.frxDtsGnDloge.SetDataSet(pQryGnDloge);
  parts.frxDtsGnEmpre.SetDataSet(pQryGnEmpre);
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
  dloge.Close();
  dloge.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
  dloge.Params().ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(pInSessionID);
  // PST_COD_PROG stays unset: the provider answers for the company and the session.
  dloge.Open();
  const std::shared_ptr<const report::PreparedReport> prepared =
      PrepararRptErrores(&pQryGnEmpre, &dloge);
  reportPreview_->ShowPreview(prepared);
}
