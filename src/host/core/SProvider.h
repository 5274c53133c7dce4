#pragma once

#include "platform/data/Param.h"

#include <QString>

#include <memory>

class SClientDataSet;
class SQuery;

namespace data {
class TDataSet;
}

namespace host {
class DataServer;
}

// A dataset provider of the remote data server. It answers a client dataset with the rows
// of a statement on the server's database, run through a query of its own that stays
// prepared between requests. What statement it runs depends on its kind:
//  - ClientStatement ("DtsP..."): the statement and parameters its client holds, or the
//    provider's default statement when the client holds none;
//  - Twin ("DSP..."): the statement and parameters that the client of another provider
//    holds at that moment, with the requesting client's own parameters that hold a value
//    laid over them;
//  - Fixed: always the provider's default statement, with the client's parameters;
//  - Temporal: the statement its client sends, nothing else.
class SProvider {
 public:
  enum class Kind { ClientStatement, Twin, Fixed, Temporal };

  SProvider(host::DataServer* server, const QString& name, Kind kind = Kind::ClientStatement);
  ~SProvider();
  SProvider(const SProvider&) = delete;
  SProvider& operator=(const SProvider&) = delete;

  const QString& Name() const { return name_; }
  Kind ProviderKind() const { return kind_; }
  host::DataServer* Server() const { return server_; }

  const QString& DefaultStatement() const { return defaultStatement_; }
  void SetDefaultStatement(const QString& statement) { defaultStatement_ = statement; }
  // Twin: the provider whose client's statement this one answers with.
  const QString& TwinOf() const { return twinOf_; }
  void SetTwinOf(const QString& providerName) { twinOf_ = providerName; }

  // The provider's rows hold the values as the database does (texts whole, a value that
  // does not convert as a remembered null: data::TDataSet::SetKeepDatabaseValues), and so
  // do the client datasets that take them. Off by default.
  bool KeepDatabaseValues() const { return keepDatabaseValues_; }
  void SetKeepDatabaseValues(bool keep) { keepDatabaseValues_ = keep; }

  // The client whose statement this provider holds: the last one named to it, given a
  // statement or opened. A client that goes away leaves its last statement behind.
  void Attach(SClientDataSet* client);
  void Detach(SClientDataSet* client);
  SClientDataSet* Client() const { return client_; }

  // The statement and parameters the provider holds now: its client's at this moment,
  // else the last one it saw, else its default.
  void CurrentStatement(QString& statement, data::TParams& params) const;

  // Runs the statement for a request and returns the open query holding the rows;
  // Release() drops them once they are copied. Raises rtl::EDatabaseError.
  data::TDataSet& Answer(const QString& statement, const data::TParams& params);
  void Release();

 private:
  host::DataServer* server_;
  QString name_;
  Kind kind_;
  QString defaultStatement_;
  QString twinOf_;
  SClientDataSet* client_ = nullptr;
  QString lastStatement_;
  data::TParams lastParams_;
  std::unique_ptr<SQuery> query_;
  QString queryText_;
  bool keepDatabaseValues_ = false;
};
