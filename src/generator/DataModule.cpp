// The generator data module: its components, paths and the builders' bindings to the
// current movement.
#include "generator/DNmDelvo.h"

#include "host/core/SClientDataSet.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/InstallRoot.h"

#include <climits>
#include <iterator>

namespace {

std::unique_ptr<SClientDataSet> Dataset(const QString& name, const QString& provider,
                                        SDCOMConnection* connection) {
  auto ds = std::make_unique<SClientDataSet>();
  ds->SetName(name);
  ds->SetProviderName(provider);
  ds->SetRemoteServer(connection);
  return ds;
}

struct TEtiqueta {
  const char* campo;
  const char* etiqueta;
};

const TEtiqueta kEtiquetasMovimiento[] = {
    {"COD_EMPR", "Código de Empresa"},
    {"COD_CONT", "Codigo de Contabilización"},
    {"TIP_CONT", "Tipo de Contabilización"},
    {"FEC_PROC", "Fecha de Proceso"},
    {"COD_CUEN", "Código de Cuenta"},
    {"VAL_TRAN", "Valor Transacción"},
    {"NAT_TRAN", "Naturaleza de la Transacción"},
    {"COD_TERC", "Código de Tercero"},
    {"COD_CCOS", "Código Centro Costo"},
};

}  // namespace

QString TDtmNmDelvo::EtiquetaMovimiento(const QString& campo) {
  for (const auto& e : kEtiquetasMovimiento) {
    if (campo == QLatin1String(e.campo)) return QString::fromUtf8(e.etiqueta);
  }
  return campo;
}

TDtmNmDelvo::TDtmNmDelvo(const TNmDelvoServicios& servicios, QObject* owner,
                         const QString& outputFolder)
    : QObject(owner), servicios_(servicios), carpetaSalida_(outputFolder) {
  setObjectName(QStringLiteral("DtmNmDelvo"));
  CrearComponentes();
  DataModuleCreate(this);
}

TDtmNmDelvo::~TDtmNmDelvo() = default;

void TDtmNmDelvo::CrearComponentes() {
  SDCOMConnection* cnx = servicios_.DCOMCnction;

  QryNmNCMov_ = Dataset(QStringLiteral("QryNmNCMov"), QStringLiteral("DtsPNmNCMov"), cnx);
  // A movement without a type is selected too: it must reach the run as an error, not
  // vanish from every file.
  QryNmNCMov_->SetSQL({QStringLiteral("SELECT COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, "),
                       QStringLiteral("       COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC,"),
                       QStringLiteral("       COD_CCOS"), QStringLiteral("FROM NM_NCMOV"),
                       QStringLiteral("WHERE (TIP_CONT <> 'R' OR TIP_CONT IS NULL)"),
                       QStringLiteral(" ")});
  QryNmNCMov_->AddCalculatedField(QStringLiteral("DtfNmbCCosto"), data::TFieldType::String, 40)
      .SetDisplayLabel(QStringLiteral("Nombre Centro Costo"));
  if (servicios_.CdsGnEmpre) {
    QryNmNCMov_
        ->AddLookupField(QStringLiteral("DtfNmbEmpresa"), data::TFieldType::String, 40,
                         QStringLiteral("COD_EMPR"), servicios_.CdsGnEmpre,
                         QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"))
        .SetDisplayLabel(QStringLiteral("Nombre Empresa"));
  }
  QryNmNCMov_->OnCalcFields = [this](data::TDataSet& ds) { QryNmNCMovCalcFields(ds); };
  // The data fields come from the server; their labels are the module's own.
  QryNmNCMov_->AfterOpen = [](data::TDataSet& ds) {
    for (const auto& e : kEtiquetasMovimiento) {
      if (data::TField* f = ds.FindField(QString::fromLatin1(e.campo)))
        f->SetDisplayLabel(QString::fromUtf8(e.etiqueta));
    }
  };

  QryMovPorTipo_ = Dataset(QStringLiteral("QryMovPorTipo"), QStringLiteral("DtsPMovPorTipo"), cnx);
  QryMovPorTipo_->SetSQL({QStringLiteral("SELECT TIP_CONT"), QStringLiteral("FROM NM_NCMOV"),
                          QStringLiteral("GROUP BY TIP_CONT")});
  CDSNmNCMov_ = Dataset(QStringLiteral("CDSNmNCMov"), QStringLiteral("DSPNmNCMov"), cnx);
  CDSMovPorTipo_ = Dataset(QStringLiteral("CDSMovPorTipo"), QStringLiteral("DSPMovPorTipo"), cnx);

  QryNmNcrco_ = Dataset(QStringLiteral("QryNmNcrco"), QStringLiteral("DtsPNmNcrco"), cnx);
  QryNmNcrco_->SetSQL(
      {QStringLiteral("SELECT *"), QStringLiteral("FROM NM_NCRCO"), QStringLiteral(" ")});
  CDSNmNcrco_ = Dataset(QStringLiteral("CDSNmNcrco"), QStringLiteral("DSPNmNcrco"), cnx);

  QryGnCCost_ = Dataset(QStringLiteral("QryGnCCost"), QStringLiteral("DtsPGnCCost"), cnx);
  QryGnCCost_->SetSQL({QStringLiteral("SELECT COD_CCOS, NOM_CCOS"), QStringLiteral("FROM GN_CCOST"),
                       QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
                       QStringLiteral("     AND COD_CCOS =:COD_CCOS ")});
  QryGnCCost_->Params()
      .ParamByName(QStringLiteral("P_COD_EMPR"))
      .SetDataType(data::TFieldType::Integer);
  QryGnCCost_->Params()
      .ParamByName(QStringLiteral("P_COD_EMPR"))
      .SetParamType(data::TParamType::Input);
  CDSGnCCost_ = Dataset(QStringLiteral("CDSGnCCost"), QStringLiteral("DSPGnCCost"), cnx);
  CDSGnCCost_->Params().CreateParam(data::TFieldType::Integer, QStringLiteral("P_COD_EMPR"),
                                    data::TParamType::Input);
}

void TDtmNmDelvo::DataModuleCreate(QObject* /*Sender*/) {
  if (carpetaSalida_.isEmpty()) {
    FPathArchivoSalida = rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Zuzo\\nm\\wrk"));
    FRutaArchivoErrores =
        rtl::UnderInstallationRoot(QStringLiteral("C:\\Zelmar\\Zuzo\\nm\\wrk\\ZNmDelvo.Err"));
  } else {
    FPathArchivoSalida = carpetaSalida_;
    while (FPathArchivoSalida.size() > 1 && FPathArchivoSalida.endsWith(QLatin1Char('/')))
      FPathArchivoSalida.chop(1);
    FRutaArchivoErrores = FPathArchivoSalida + u'/' + generator::NombreArchivoErrores();
  }
  if (!FPathArchivoSalida.endsWith(QLatin1Char('/'))) FPathArchivoSalida += QLatin1Char('/');
}

void TDtmNmDelvo::EnlazarCamposMovimiento() {
  data::TDataSet& m = CDSNmNCMov();
  campos_.COD_EMPR = &m.FieldByName(QStringLiteral("COD_EMPR"));
  campos_.COD_CONT = &m.FieldByName(QStringLiteral("COD_CONT"));
  campos_.TIP_CONT = &m.FieldByName(QStringLiteral("TIP_CONT"));
  campos_.FEC_PROC = &m.FieldByName(QStringLiteral("FEC_PROC"));
  campos_.COD_CUEN = &m.FieldByName(QStringLiteral("COD_CUEN"));
  campos_.VAL_TRAN = &m.FieldByName(QStringLiteral("VAL_TRAN"));
  campos_.NAT_TRAN = &m.FieldByName(QStringLiteral("NAT_TRAN"));
  campos_.COD_TERC = &m.FieldByName(QStringLiteral("COD_TERC"));
  campos_.COD_CCOS = &m.FieldByName(QStringLiteral("COD_CCOS"));
}

namespace {

// A field of the browsed movement as its As... accessor reads it, without a variant where
// the dataset stores it so.
using TCelda = data::TDataSet::TCeldaLeida;

std::int16_t Entero16(const TCelda& c) {
  // A value past 32 bits goes through the field, which refuses it as it always has.
  if (c.leida && c.entero >= INT32_MIN && c.entero <= INT32_MAX)
    return static_cast<std::int16_t>(static_cast<std::int32_t>(c.entero));
  return static_cast<std::int16_t>(c.campo->AsInteger());
}

double Real(const TCelda& c, bool fecha) {
  if (c.leida) return c.real;
  return fecha ? c.campo->AsDateTime() : c.campo->AsFloat();
}

void Texto(const TCelda& c, QString& v) {
  if (!c.leida)
    v = c.campo->AsString();
  else if (c.texto)
    v = *c.texto;
  else
    v.clear();
}

}  // namespace

generator::TMovimiento TDtmNmDelvo::MovimientoActual() const {
  using Tipo = TCelda::Tipo;
  // The nine fields in one read of the row.
  TCelda c[] = {{campos_.COD_EMPR, Tipo::Entero}, {campos_.COD_CONT, Tipo::Entero},
                {campos_.TIP_CONT, Tipo::Texto},  {campos_.FEC_PROC, Tipo::Real},
                {campos_.COD_CUEN, Tipo::Texto},  {campos_.VAL_TRAN, Tipo::Real},
                {campos_.NAT_TRAN, Tipo::Texto},  {campos_.COD_TERC, Tipo::Real},
                {campos_.COD_CCOS, Tipo::Entero}};
  CDSNmNCMov_->LeerCeldas(c, std::size(c));
  generator::TMovimiento m;
  m.COD_EMPR = Entero16(c[0]);
  m.COD_CONT = Entero16(c[1]);
  Texto(c[2], m.TIP_CONT);
  m.FEC_PROC = Real(c[3], true);
  Texto(c[4], m.COD_CUEN);
  m.VAL_TRAN = Real(c[5], false);
  Texto(c[6], m.NAT_TRAN);
  m.COD_TERC = Real(c[7], false);
  m.COD_CCOS = Entero16(c[8]);
  return m;
}
