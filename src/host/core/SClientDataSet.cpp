#include "host/core/SClientDataSet.h"

#include "host/core/DataServer.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SProvider.h"
#include "platform/data/sql/SqlText.h"
#include "platform/rtl/Exception.h"

SClientDataSet::SClientDataSet() = default;

SClientDataSet::~SClientDataSet() {
  Detach();
  if (remoteServer_) remoteServer_->UnregisterClient(this);
}

void SClientDataSet::SetProviderName(const QString& name) {
  if (name == providerName_) return;
  Close();
  providerName_ = name;
  Reattach();
}

void SClientDataSet::SetRemoteServer(SDCOMConnection* connection) {
  if (connection == remoteServer_) return;
  Close();
  Detach();
  if (remoteServer_) remoteServer_->UnregisterClient(this);
  remoteServer_ = connection;
  if (remoteServer_) remoteServer_->RegisterClient(this);
  Reattach();
}

void SClientDataSet::Detach() {
  if (attached_) {
    // The provider keeps the statement it was last given.
    SProvider* p = attached_;
    attached_ = nullptr;
    p->Detach(this);
  }
}

void SClientDataSet::Reattach() {
  Detach();
  if (!remoteServer_ || providerName_.trimmed().isEmpty()) return;
  SProvider* p = remoteServer_->Server().FindProvider(providerName_);
  // Only the providers that answer with their client's statement remember a client.
  if (p && p->ProviderKind() == SProvider::Kind::ClientStatement) {
    p->Attach(this);
    attached_ = p;
  }
}

void SClientDataSet::ProviderGone(SProvider* provider) {
  if (attached_ == provider) attached_ = nullptr;
}

void SClientDataSet::RemoteServerGone() {
  attached_ = nullptr;
  remoteServer_ = nullptr;
}

QString SClientDataSet::CommandText() {
  Sync();
  return commandText_;
}

void SClientDataSet::SetCommandText(const QString& text) {
  sql_.SetText(text);
  Sync();
  // The text exactly as given, also when its lines are the ones held already.
  commandText_ = text;
  syncedLines_ = sql_.Items();
  Given();
}

void SClientDataSet::SetSQL(const QStringList& lines) {
  sql_.Clear();
  for (const QString& l : lines) sql_.Add(l);
  Sync();
  Given();
}

void SClientDataSet::Given() {
  // A twin answers with the statement last given to its provider, so the client given one
  // becomes the provider's client again, opened or not.
  if (!attached_ && !sql_.Items().empty()) Reattach();
}

data::TParams& SClientDataSet::Params() {
  Sync();
  return TClientDataSet::Params();
}

void SClientDataSet::Sync() {
  if (sql_.Items() == syncedLines_) return;
  syncedLines_ = sql_.Items();
  commandText_ = sql_.Text();
  data::TParams& params = TClientDataSet::Params();
  const QStringList names = sql::ParamNames(commandText_);
  if (names.isEmpty() && commandText_.trimmed().isEmpty()) return;  // declared parameters stay
  data::TParams fresh;
  for (const QString& name : names) {
    data::TParam& p = fresh.AddParam(name);
    if (const data::TParam* old = params.FindParam(name)) {
      p.Assign(*old);
      p.SetName(name);
    } else {
      p.SetParamType(data::TParamType::Input);
    }
  }
  params = fresh;
}

void SClientDataSet::DoOpen() {
  if (!remoteServer_)
    throw rtl::EDatabaseError(QStringLiteral("%1: no tiene servidor remoto")
                                  .arg(Name().isEmpty() ? providerName_ : Name()));
  if (providerName_.trimmed().isEmpty())
    throw rtl::EDatabaseError(QStringLiteral("%1: no tiene nombre de proveedor").arg(Name()));
  Sync();
  remoteServer_->AppServer().Fetch(*this);
}

void SClientDataSet::LoadRowsFrom(data::TDataSet& source) {
  // The server's query is emptied at once anyway: its rows change hands, not copies.
  AdoptRows(source);
}
