#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Text.h"

#include <QString>
#include <QStringList>

#include <vector>

class SDCOMConnection;
class SProvider;

namespace host {
class DataServer;
}

// A client dataset fed by a provider of the remote data server: ProviderName names the
// provider, RemoteServer the connection that reaches the server. Opening fetches the rows
// the provider answers; the statement (CommandText, or SQL as lines) and Params go with
// the request. Changing the statement makes the server answer with the new statement's
// rows at the next open, and a twin provider ("DSP...") sees it at once. Params follow the
// ":NAME" parameters of the statement, keeping the type and value of the names that stay.
class SClientDataSet : public data::TClientDataSet {
 public:
  SClientDataSet();
  ~SClientDataSet() override;

  const QString& ProviderName() const { return providerName_; }
  void SetProviderName(const QString& name);
  SDCOMConnection* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(SDCOMConnection* connection);

  // The statement as one text, and as lines (each line followed by CR LF in CommandText).
  QString CommandText();
  void SetCommandText(const QString& text);
  rtl::StringList& SQL() { return sql_; }
  void SetSQL(const QStringList& lines);

  // The parameters of the request (synchronised with the statement first).
  data::TParams& Params();

  int Company() const { return company_; }
  void SetCompany(int company) { company_ = company; }
  bool SAuditFields() const { return auditFields_; }
  void SetSAuditFields(bool value) { auditFields_ = value; }

  // --- called by the server and the connection
  void ProviderGone(SProvider* provider);
  void RemoteServerGone();

 protected:
  void DoOpen() override;

 private:
  friend class host::DataServer;
  void Sync();
  void Reattach();
  void Detach();
  void Given();
  void LoadRowsFrom(data::TDataSet& source);

  QString providerName_;
  SDCOMConnection* remoteServer_ = nullptr;
  SProvider* attached_ = nullptr;
  QString commandText_;
  rtl::StringList sql_;
  std::vector<QString> syncedLines_;
  int company_ = 0;
  bool auditFields_ = false;
};
