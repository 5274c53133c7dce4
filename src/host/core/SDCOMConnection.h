#pragma once

#include "platform/data/sql/SDatabase.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SClientDataSet;

namespace host {
class DataServer;
}

// The process form's connection to the remote data server. Opening connects the server
// to the suite's database from the session globals: the protocol gives the driver name
// (a driver name of the SQL layer's dialects, or POSTGRES, SQLSERVER, ORACLE; anything
// else, such as "DCOM", the embedded SQLite),
// the alias the database (the file for SQLite), the server the host (a ":port" or
// ",port" at its end gives the port), then user and password; through ODBC, the keys
// OdbcDriver and Dsn of the installation settings' section [Conexion] name the driver or
// data source. The password goes to the database driver and nowhere else. SetDatabase
// gives the parameters directly instead.
class SDCOMConnection {
 public:
  // The section of the installation settings (Textos.ini) with the ODBC keys.
  static constexpr const char* kSeccionConexion = "Conexion";

  SDCOMConnection();
  ~SDCOMConnection();
  SDCOMConnection(const SDCOMConnection&) = delete;
  SDCOMConnection& operator=(const SDCOMConnection&) = delete;

  const QString& ServerGUID() const { return serverGUID_; }
  void SetServerGUID(const QString& guid) { serverGUID_ = guid; }
  const QString& ServerName() const { return serverName_; }
  void SetServerName(const QString& name) { serverName_ = name; }

  // Parameters to use instead of the session globals (tests, the command-line front).
  void SetDatabase(const QString& driverName, const SConnectionParams& params);
  void UseSessionGlobals();

  // Raises rtl::EDatabaseError when the database cannot be reached.
  void Open();
  void Close();
  bool Connected() const;
  void SetConnected(bool value);

  // The application-server object: providers and the methods called by name. Connects
  // first when needed.
  host::DataServer& AppServer();
  // The server without connecting (client datasets register with its providers).
  host::DataServer& Server() { return *server_; }

  // The driver name the session's protocol gives.
  static QString DriverForProtocol(const QString& protocol);

  void RegisterClient(SClientDataSet* client);
  void UnregisterClient(SClientDataSet* client);

 private:
  QString serverGUID_;
  QString serverName_;
  bool explicitDatabase_ = false;
  bool sinClave_ = false;  // the session was opened with a password, let go since
  QString driverName_;
  SConnectionParams params_;
  std::unique_ptr<host::DataServer> server_;
  std::vector<SClientDataSet*> clients_;
};
