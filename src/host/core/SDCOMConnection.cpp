#include "host/core/SDCOMConnection.h"

#include "host/core/SessionPassword.h"

#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SessionGlobals.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/InstallRoot.h"

#include <QRegularExpression>

#include <algorithm>

SDCOMConnection::SDCOMConnection() : server_(std::make_unique<host::DataServer>()) {}

SDCOMConnection::~SDCOMConnection() {
  // Clears each client's pointer to this object, so a dataset that outlives the connection does
  // not call UnregisterClient on it later.
  for (SClientDataSet* c : clients_) c->RemoteServerGone();
  clients_.clear();
}

void SDCOMConnection::SetDatabase(const QString& driverName, const SConnectionParams& params) {
  // Open returns at once while connected, so the old connection must go for the new parameters to
  // take effect.
  Close();
  explicitDatabase_ = true;
  driverName_ = driverName;
  params_ = params;
}

void SDCOMConnection::UseSessionGlobals() {
  Close();
  explicitDatabase_ = false;
  params_ = SConnectionParams();
}

QString SDCOMConnection::DriverForProtocol(const QString& protocol) {
  return sql::DriverForProtocol(protocol);
}

void SDCOMConnection::Open() {
  if (Connected()) return;
  if (explicitDatabase_) {
    server_->Connect(driverName_, params_);
    // The session is open: the password is needed no more.
    sinClave_ = !params_.Password.isEmpty();
    host::OlvidarSecreto(params_.Password);
    return;
  }
  SConnectionParams p;
  p.Database = host::gStAliasCnx;
  p.Server = host::gStParSrv.trimmed();
  static const QRegularExpression port(QStringLiteral("^(.*[^:,\\s])\\s*[:,]\\s*(\\d{1,5})$"));
  const QRegularExpressionMatch m = port.match(p.Server);
  if (m.hasMatch()) {
    p.Server = m.captured(1);
    p.Port = m.captured(2).toInt();
  }
  p.UserName = host::gStParUsu;
  // The host passes no ODBC driver or data source: the installation's settings name them.
  const SConnectionParams odbc = SConnectionParams::FromIni(
      rtl::IniFile(rtl::InstallationSettingsFile()), QString::fromLatin1(kSeccionConexion));
  p.OdbcDriver = odbc.OdbcDriver;
  p.Dsn = odbc.Dsn;
  p.Password = host::gStParPas;
  server_->Connect(DriverForProtocol(host::gStProtocolo), p);
  sinClave_ = !p.Password.isEmpty();
  host::OlvidarSecreto(p.Password);
  host::OlvidarSecreto(host::gStParPas);
}

// Client datasets keep the rows they fetched; only the server lets go of the database.
void SDCOMConnection::Close() { server_->Disconnect(); }

bool SDCOMConnection::Connected() const { return server_->Connected(); }

void SDCOMConnection::SetConnected(bool value) {
  if (value)
    Open();
  else
    Close();
}

host::DataServer& SDCOMConnection::AppServer() {
  // A session whose password was let go is not opened again unseen: a lost one stays lost.
  if (!sinClave_) Open();
  return *server_;
}

void SDCOMConnection::RegisterClient(SClientDataSet* client) {
  // A client registered twice is held once, so a single UnregisterClient leaves no pointer behind.
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
    clients_.push_back(client);
}

void SDCOMConnection::UnregisterClient(SClientDataSet* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}
