/*
 * Turns geographic codes into names, and passes a set of codes to the server to fill fields of a
 * dataset. For the names, four client tables are created together on first use, opened by
 * LocalQuerys through the connection it is given, and then searched in memory for as long as they
 * stay open. DiviPol keeps nothing: it sends its values in one remote call and copies the answer,
 * by position, into the named fields.
 */
#include "general_library/UGnLibre.h"

#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/rtl/Exception.h"

namespace {

const QString kNoExiste = QStringLiteral("NO EXISTE");
const QString kProveedor = QStringLiteral("DtsPTemporal");

// Gives a table its settings while it is still closed; Abrir adds the server and provider later.
// The filter repeats on the client the lower limit of the level's code, which keeps out rows whose
// code is 0.
void Preparar(SClientDataSet& qry, const QString& nombre, const QString& sql,
              const QString& filtro) {
  qry.SetName(nombre);
  qry.SetCommandText(sql);
  qry.SetFilter(filtro);
  qry.SetFiltered(true);
  qry.SetCompany(0);
  qry.SetSAuditFields(false);
}

// The cache is open from the first look-up on: later calls search the rows held here,
// whatever connection they bring.
void Abrir(SClientDataSet& qry, SDCOMConnection& conexion) {
  // Closing a table is therefore what makes the next look-up fetch its rows again.
  if (qry.Active()) return;
  qry.SetRemoteServer(&conexion);
  qry.SetProviderName(kProveedor);
  qry.Open();
}

// Searches by several columns at once: claves lists them separated by semicolons and valores holds
// one value for each, in the same order. It reads nom_mpio even for departments, because gn_divip
// keeps the names of its levels in that one column.
QString Buscar(SClientDataSet& qry, const QString& claves, const rtl::Variant& valores) {
  if (qry.Locate(claves, valores)) return qry.FieldByName(QStringLiteral("nom_mpio")).AsString();
  return kNoExiste;
}

}  // namespace

// One table per level. Three of them read gn_divip and tell the levels apart by zeros: codes (1,
// 5, 0) are a department, (1, 5, 3) with cod_loca 0 belong to QryMpio, and (1, 5, 3) with cod_loca
// 2 belong to QryLoca.
struct TDtmGnLibre::TCachesDiviPol {
  SClientDataSet QryPais, QryDpto, QryMpio, QryLoca;

  TCachesDiviPol() {
    Preparar(QryPais, QStringLiteral("QryPais"), QStringLiteral("select * from gn_paise"),
             QStringLiteral("cod_pais > 0"));
    using data::TFieldType;
    QryPais.AddDataField(QStringLiteral("cod_pais"), TFieldType::SmallInt)
        .SetDisplayLabel(QStringLiteral("Pais"));
    QryPais.AddDataField(QStringLiteral("nom_pais"), TFieldType::String, 40)
        .SetDisplayLabel(QStringLiteral("Nombre Pais"));
    QryPais.AddDataField(QStringLiteral("abr_pais"), TFieldType::String, 8);
    QryPais.AddDataField(QStringLiteral("ind_pais"), TFieldType::Integer);
    QryPais.AddDataField(QStringLiteral("cod_mone"), TFieldType::SmallInt);
    QryPais.AddDataField(QStringLiteral("act_usua"), TFieldType::String, 8);
    QryPais.AddDataField(QStringLiteral("act_hora"), TFieldType::DateTime);
    QryPais.AddDataField(QStringLiteral("act_esta"), TFieldType::String, 1);

    Preparar(
        QryDpto, QStringLiteral("QryDpto"),
        QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
        QStringLiteral("cod_dpto > 0"));
    QryDpto.AddDataField(QStringLiteral("cod_dpto"), TFieldType::SmallInt);
    QryDpto.AddDataField(QStringLiteral("nom_mpio"), TFieldType::String, 30)
        .SetDisplayLabel(QStringLiteral("Nombre Departamento"));
    QryDpto.AddDataField(QStringLiteral("cod_pais"), TFieldType::SmallInt);

    Preparar(QryMpio, QStringLiteral("QryMpio"),
             QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                            "cod_mpio  >  0 and cod_loca = 0"),
             QStringLiteral("cod_mpio > 0"));
    QryMpio.AddDataField(QStringLiteral("cod_pais"), TFieldType::SmallInt);
    QryMpio.AddDataField(QStringLiteral("cod_dpto"), TFieldType::SmallInt);
    QryMpio.AddDataField(QStringLiteral("cod_mpio"), TFieldType::SmallInt);
    QryMpio.AddDataField(QStringLiteral("nom_mpio"), TFieldType::String, 30);

    // No fields declared: nom_mpio is reached by name.
    Preparar(QryLoca, QStringLiteral("QryLoca"),
             QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip "
                            "where cod_loca > 0"),
             QStringLiteral("cod_loca > 0"));
  }
};

// The tables are created together and kept with the module, so their rows last from one look-up to
// the next.
TDtmGnLibre::TCachesDiviPol& TDtmGnLibre::CachesDiviPol() {
  if (!cachesDiviPol_) cachesDiviPol_ = std::make_shared<TCachesDiviPol>();
  return *cachesDiviPol_;
}

SClientDataSet& TDtmGnLibre::QryPais() { return CachesDiviPol().QryPais; }
SClientDataSet& TDtmGnLibre::QryDpto() { return CachesDiviPol().QryDpto; }
SClientDataSet& TDtmGnLibre::QryMpio() { return CachesDiviPol().QryMpio; }
SClientDataSet& TDtmGnLibre::QryLoca() { return CachesDiviPol().QryLoca; }

// Fills the four names, opening any table that is still closed. Each level is searched with its
// full chain of codes, since a department number repeats from one country to another. A code that
// is not found gives "NO EXISTE" and no exception.
void TDtmGnLibre::LocalQuerys(SDCOMConnection& DComConnection, const rtl::Variant& Pais,
                              const rtl::Variant& Dpto, const rtl::Variant& Mpio,
                              const rtl::Variant& Loca, QString& NomPais, QString& NomDpto,
                              QString& NomMpio, QString& NomLoca) {
  TCachesDiviPol& c = CachesDiviPol();
  Abrir(c.QryPais, DComConnection);
  Abrir(c.QryDpto, DComConnection);
  Abrir(c.QryMpio, DComConnection);
  Abrir(c.QryLoca, DComConnection);

  NomPais = c.QryPais.Locate(QStringLiteral("cod_pais"), Pais)
                ? c.QryPais.FieldByName(QStringLiteral("nom_pais")).AsString()
                : kNoExiste;
  NomDpto = Buscar(c.QryDpto, QStringLiteral("cod_pais;cod_dpto"),
                   rtl::Variant(rtl::VariantArray{Pais, Dpto}));
  NomMpio = Buscar(c.QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"),
                   rtl::Variant(rtl::VariantArray{Pais, Dpto, Mpio}));
  // The last level is optional. A null or 0 leaves the name empty, a known code gives its name,
  // and any other gives "NO EXISTE". The 0 needs its own test because QryLoca holds only codes
  // above 0 and would never find it.
  NomLoca.clear();
  if (!Loca.IsNull()) {
    if (c.QryLoca.Locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                         rtl::Variant(rtl::VariantArray{Pais, Dpto, Mpio, Loca})))
      NomLoca = c.QryLoca.FieldByName(QStringLiteral("nom_mpio")).AsString();
    else if (Loca != rtl::Variant(0))
      NomLoca = kNoExiste;
  }
}

// Wraps the remote method as a function and leaves the work to the overload below, which can thus
// run with any other source of answers.
void TDtmGnLibre::DiviPol(SDCOMConnection& pConexion, data::TDataSet& pDataset,
                          const rtl::VariantArray& pValores, const QStringList& pCampos) {
  DiviPol(
      [&pConexion](rtl::Variant& entrada, rtl::Variant& salida, QString& mensaje) {
        return pConexion.AppServer().Call(QStringLiteral("DiviPol"), entrada, salida, mensaje);
      },
      pDataset, pValores, pCampos);
}

void TDtmGnLibre::DiviPol(const TLlamadaServidor& pLlamada, data::TDataSet& pDataset,
                          const rtl::VariantArray& pValores, const QStringList& pCampos) {
  rtl::VariantArray valores;
  valores.reserve(pValores.size());
  // Nulls are sent as a byte 0, so the server receives a number in every position.
  for (const rtl::Variant& v : pValores)
    valores.push_back(v.IsNull() ? rtl::Variant(static_cast<std::uint8_t>(0)) : v);
  rtl::Variant entrada(std::move(valores));
  rtl::Variant salida;
  QString mensaje;
  // Any result other than 0 is a failure here, and no field has been touched yet.
  if (pLlamada(entrada, salida, mensaje) != 0) throw rtl::Exception(mensaje);

  // Field i receives element i. With four fields and three elements, the first three are assigned
  // before the fourth throws; surplus elements are ignored. Neither Edit nor Post is called, so
  // putting the dataset in an editing state and saving it are the caller's part.
  for (qsizetype i = 0; i < pCampos.size(); ++i) {
    if (!salida.IsArray() || i >= static_cast<qsizetype>(salida.Array().size()))
      throw rtl::EVariantError(QStringLiteral("Índice de variante o arreglo fuera de límites"));
    const rtl::Variant elemento = std::as_const(salida).Array()[static_cast<std::size_t>(i)];
    pDataset.FieldByName(pCampos.at(i)).SetAsString(elemento.ToString());
  }
}
