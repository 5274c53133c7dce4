#include "host/core/FormaProcesosDatos.h"

#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Exception.h"

namespace host {

namespace {

// The base form's datasets send their own statements: the server's temporary provider
// runs what its client gives it.
std::unique_ptr<SClientDataSet> Dataset(const char* name, SDCOMConnection* cnx,
                                        const QStringList& sql) {
  auto ds = std::make_unique<SClientDataSet>();
  ds->SetName(QLatin1String(name));
  ds->SetProviderName(QStringLiteral("DtsPTemporal"));
  ds->SetRemoteServer(cnx);
  if (!sql.isEmpty()) ds->SetSQL(sql);
  return ds;
}

}  // namespace

TFormaProcesosDatos::TFormaProcesosDatos() : DCOMCnction_(std::make_unique<SDCOMConnection>()) {
  CdsGnEmpre_ = Dataset("CdsGnEmpre", DCOMCnction_.get(),
                        {QStringLiteral("SELECT COD_EMPR, NOM_EMPR"),
                         QStringLiteral("FROM GN_EMPRE"), QStringLiteral("ORDER BY COD_EMPR")});
  QryGnEmpre_ = Dataset("QryGnEmpre", DCOMCnction_.get(),
                        {QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO"),
                         QStringLiteral("FROM GN_EMPRE"), QStringLiteral("ORDER BY COD_EMPR")});
  QryGeneral_ = Dataset("QryGeneral", DCOMCnction_.get(), {});
}

TFormaProcesosDatos::~TFormaProcesosDatos() {
  // The datasets leave the connection before it goes.
  for (SClientDataSet* ds : {QryGeneral_.get(), QryGnEmpre_.get(), CdsGnEmpre_.get()}) {
    ds->Close();
    ds->SetRemoteServer(nullptr);
  }
  DCOMCnction_->Close();
}

void TFormaProcesosDatos::Abrir() {
  if (!DCOMCnction_->Connected()) {
    // SQLite would make an empty database of a missing file: that is no suite database,
    // and the user would only learn it from a missing table.
    const QString alias = gStAliasCnx;
    SConnectionParams sesion;
    sesion.Database = alias;
    if (sql::MakeDialect(SDCOMConnection::DriverForProtocol(gStProtocolo))
            ->WouldCreateDatabase(sesion))
      throw rtl::EDatabaseError(QStringLiteral("No existe la base de datos %1").arg(alias));
    DCOMCnction_->Open();
  }
  if (!CdsGnEmpre_->Active()) CdsGnEmpre_->Open();
  if (!QryGnEmpre_->Active()) QryGnEmpre_->Open();
}

SClientDataSet& TFormaProcesosDatos::EmpresaReporte(std::int16_t empresa) {
  if (!QryGnEmpre_->Active()) Abrir();
  if (!QryGnEmpre_->Locate(QStringLiteral("COD_EMPR"), rtl::Variant(empresa))) QryGnEmpre_->First();
  return *QryGnEmpre_;
}

}  // namespace host
