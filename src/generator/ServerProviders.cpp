#include "generator/ServerProviders.h"

#include "generator/MovementColumns.h"
#include "host/core/DataServer.h"
#include "platform/rtl/Text.h"

namespace generator {

QStringList SentenciaTiposMovimiento() {
  return {QStringLiteral("SELECT TIP_CONT"), QStringLiteral("FROM NM_NCMOV"),
          QStringLiteral("GROUP BY TIP_CONT")};
}

QStringList SentenciaRelaciones() {
  return {QStringLiteral("SELECT *"), QStringLiteral("FROM NM_NCRCO"), QStringLiteral(" ")};
}

QStringList SentenciaCentroCosto() {
  return {QStringLiteral("SELECT COD_CCOS, NOM_CCOS"), QStringLiteral("FROM GN_CCOST"),
          QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
          QStringLiteral("     AND COD_CCOS =:COD_CCOS ")};
}

namespace {

// A provider's statement is the text its client would send: each line followed by CR LF.
QString Texto(const QStringList& lineas) {
  rtl::StringList l;
  for (const QString& linea : lineas) l.Add(linea);
  return l.Text();
}

}  // namespace

void RegistrarProveedores(host::DataServer& server) {
  struct TSeleccion {
    const char* proveedor;
    const char* gemelo;
    QStringList (*sentencia)();
    // The run checks the movements' values and the relation codes itself (widths,
    // conversions): it reads them as the database holds them.
    bool valoresDeLaBase;
  };
  const TSeleccion selecciones[] = {
      {"DtsPNmNCMov", "DSPNmNCMov", SentenciaMovimientos, true},
      {"DtsPMovPorTipo", "DSPMovPorTipo", SentenciaTiposMovimiento, true},
      {"DtsPNmNcrco", "DSPNmNcrco", SentenciaRelaciones, true},
      {"DtsPGnCCost", "DSPGnCCost", SentenciaCentroCosto, false},
  };
  for (const TSeleccion& s : selecciones) {
    const QString proveedor = QLatin1String(s.proveedor);
    server.EnsureProvider(proveedor, SProvider::Kind::ClientStatement, Texto(s.sentencia()))
        .SetKeepDatabaseValues(s.valoresDeLaBase);
    server.EnsureProvider(QLatin1String(s.gemelo), SProvider::Kind::Twin, {}, proveedor)
        .SetKeepDatabaseValues(s.valoresDeLaBase);
  }
}

}  // namespace generator
