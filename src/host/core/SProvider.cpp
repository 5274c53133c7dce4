/*
 * Remembers one client at a time and runs requests on a single query that is kept between them. An
 * attached client's statement is read live, while Detach copies it so that CurrentStatement can
 * still give it once the client has gone. Answer does not look at that state: it runs the text and
 * parameters handed to it, and its rows stay open until Release or the next Answer.
 */
#include "host/core/SProvider.h"

#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

SProvider::SProvider(host::DataServer* server, const QString& name, Kind kind)
    : server_(server), name_(name), kind_(kind) {}

SProvider::~SProvider() {
  if (client_) client_->ProviderGone(this);
}

void SProvider::Attach(SClientDataSet* client) {
  if (client_ == client) return;
  if (SClientDataSet* previous = client_) {
    // The previous client must know it no longer holds the statement, or it would not
    // come back when it asks or is given a statement again.
    Detach(previous);
    previous->ProviderGone(this);
  }
  client_ = client;
}

void SProvider::Detach(SClientDataSet* client) {
  // A client that has already been replaced is ignored here, so it cannot overwrite the statement
  // kept for the current one.
  if (!client || client_ != client) return;
  lastStatement_ = client->CommandText();
  lastParams_ = client->Params();
  client_ = nullptr;
}

void SProvider::CurrentStatement(QString& statement, data::TParams& params) const {
  // A client with a blank statement counts as none: the last one seen answers, then the default,
  // without parameters.
  if (client_ && !client_->CommandText().trimmed().isEmpty()) {
    statement = client_->CommandText();
    params = client_->Params();
  } else if (!lastStatement_.trimmed().isEmpty()) {
    statement = lastStatement_;
    params = lastParams_;
  } else {
    statement = defaultStatement_;
    params = data::TParams();
  }
}

data::TDataSet& SProvider::Answer(const QString& statement, const data::TParams& params) {
  if (statement.trimmed().isEmpty())
    throw rtl::EDatabaseError(
        QStringLiteral("El proveedor \"%1\" no tiene una sentencia que ejecutar").arg(name_));
  if (!server_)
    throw rtl::EDatabaseError(
        QStringLiteral("El proveedor \"%1\" no tiene servidor de datos").arg(name_));
  if (!query_) query_ = std::make_unique<SQuery>(&server_->Database());
  query_->Close();
  query_->SetKeepDatabaseValues(keepDatabaseValues_);
  // The same text keeps the prepared statement: look-ups run again and again.
  if (statement != queryText_) {
    query_->SetSQL(statement);
    queryText_ = statement;
  }
  data::TParams& own = query_->Params();
  for (int i = 0; i < own.Count(); ++i) {
    data::TParam& p = own[i];
    // Names the statement lacks are ignored; one not given is cleared, or the reused query would
    // keep the previous request's value.
    if (const data::TParam* given = params.FindParam(p.Name())) {
      p.SetDataType(given->DataType());
      p.SetValue(given->Value());
    } else {
      p.Clear();
    }
  }
  query_->Open();
  return *query_;
}

void SProvider::Release() {
  if (query_) query_->Close();
}
