// Account rules and look-ups: whether an account handles cost centres and third parties,
// the cost-centre relation code, the dollar rounding and the preview's cost-centre name.
#include "generator/DNmDelvo.h"

#include "general_library/UGnLibre.h"
#include "generator/RunText.h"
#include "host/core/Application.h"
#include "host/core/SClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

const TDtmNmDelvo::TReglas& TDtmNmDelvo::ReglasDeCuenta(std::int16_t empresa,
                                                        std::int16_t contabilizacion,
                                                        const QString& cuenta) {
  const auto direccion = reinterpret_cast<std::uintptr_t>(cuenta.constData());
  TAtajoCuenta& atajo =
      atajosCuenta_[((direccion >> 4) ^ static_cast<std::uint16_t>(empresa) ^
                     (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(contabilizacion))
                      << 3)) %
                    kAtajosCuenta];
  if (atajo.reglas && atajo.texto == cuenta.constData() && atajo.largo == cuenta.size() &&
      atajo.empresa == empresa && atajo.contabilizacion == contabilizacion)
    return *atajo.reglas;
  // The map's nodes stay where they are while it grows: a shortcut holds until the clear.
  auto recordar = [&](const auto& entrada) -> const TReglas& {
    if (entrada.first.cuenta.constData() == cuenta.constData())
      atajo = {entrada.first.cuenta.constData(), cuenta.size(), empresa, contabilizacion,
               &entrada.second};
    return entrada.second;
  };

  TClaveCuenta clave{empresa, contabilizacion, cuenta};
  auto it = reglasCache_.find(clave);
  if (it != reglasCache_.end()) return recordar(*it);

  if (!servicios_.QryGeneral)
    throw rtl::EDatabaseError(
        QStringLiteral("No hay consulta general para preguntar las reglas de la cuenta"));
  SClientDataSet& q = *servicios_.QryGeneral;
  q.Close();
  // The statement is set once; later questions only change its three values, so the
  // server runs the statement it has already prepared.
  const QString sentencia = generator::SentenciaReglasCuenta();
  if (!preguntaPreparada_ || q.SQL().Count() != 1 || q.SQL()[0] != sentencia) {
    q.SQL().Clear();
    q.SetSQL(QStringList{sentencia});
    preguntaPreparada_ = true;
  }
  q.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(empresa);
  q.Params().ParamByName(QStringLiteral("PSM_COD_CONT")).SetAsSmallInt(contabilizacion);
  // The account goes as text, unchanged.
  q.Params().ParamByName(QStringLiteral("PST_COD_CUEN")).SetAsString(cuenta);
  q.Open();
  ++preguntasReglas_;

  TReglas reglas;
  if (!q.IsEmpty()) {
    q.First();
    reglas.Conocida = true;
    // Only an upper-case "S" means yes; null, "s" or anything else is no.
    const data::TField& ccos = q.FieldByName(QStringLiteral("MAN_CCOS"));
    const data::TField& terc = q.FieldByName(QStringLiteral("MAN_TERC"));
    reglas.ManejaCCosto = !ccos.IsNull() && ccos.AsString() == QLatin1String("S");
    reglas.ManejaTercero = !terc.IsNull() && terc.AsString() == QLatin1String("S");
  }
  return recordar(*reglasCache_.emplace(std::move(clave), reglas).first);
}

bool TDtmNmDelvo::ManejaCentroDeCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                      const QString& pStCodCuen) {
  return ReglasDeCuenta(pSmCodEmpr, pSmCodCont, pStCodCuen).ManejaCCosto;
}

bool TDtmNmDelvo::ManejaTercero(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                const QString& pStCodCuen) {
  return ReglasDeCuenta(pSmCodEmpr, pSmCodCont, pStCodCuen).ManejaTercero;
}

QString TDtmNmDelvo::CodigoRelacionCentroCosto(std::int16_t pSmCodEmpr, std::int16_t pSmCodCont,
                                               std::int16_t pSmCodCcos) {
  // The same cost centre of the same account code asks once per run.
  const TClaveRelacion claveCache{pSmCodEmpr, pSmCodCont, pSmCodCcos};
  if (const auto it = relacionesCache_.find(claveCache); it != relacionesCache_.end())
    return it->second;
  QString resultado;
  // Fetched once, at the first look-up, and kept open for the life of the module.
  data::TDataSet& rel = CDSNmNcrco();
  if (!rel.Active()) rel.Open();
  const rtl::Variant clave(rtl::VariantArray{rtl::Variant(pSmCodEmpr), rtl::Variant(pSmCodCont),
                                             rtl::Variant(pSmCodCcos)});
  // A current row holding the three values is exactly a successful Locate: a failed one
  // leaves the cursor on a row that does not hold them (it would have been found).
  if (rel.Locate(QStringLiteral("COD_EMPR;COD_CONT;COD_CCOS"), clave))
    resultado = rel.FieldByName(QStringLiteral("COD_CREL")).AsString();
  relacionesCache_.emplace(claveCache, resultado);
  return resultado;
}

double TDtmNmDelvo::Redondea(double pDoNumero) { return generator::Redondea(pDoNumero); }

void TDtmNmDelvo::QryNmNCMovCalcFields(data::TDataSet& DataSet) {
  data::TField& nombre = DataSet.FieldByName(QStringLiteral("DtfNmbCCosto"));
  const data::TField& ccos = DataSet.FieldByName(QStringLiteral("COD_CCOS"));
  if (ccos.IsNull()) {
    nombre.Clear();
    return;
  }
  // The host's current company (its tag, cut to 16 bits), not the row's, and the row's cost
  // centre; the server is asked only when they differ from the previous row's.
  const rtl::VariantArray valores{
      rtl::Variant(static_cast<std::int32_t>(static_cast<std::int16_t>(host::Application().Tag()))),
      rtl::Variant(ccos.AsInteger())};
  TDtmGnLibre::ReConsultar(QryGnCCost(), valores);
  if (QryGnCCost().IsEmpty()) {
    nombre.Clear();
  } else {
    nombre.SetAsString(QryGnCCost().FieldByName(QStringLiteral("NOM_CCOS")).AsString());
  }
}
