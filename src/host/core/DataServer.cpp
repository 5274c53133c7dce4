#include "host/core/DataServer.h"

#include "host/core/SessionPassword.h"

#include "host/core/SClientDataSet.h"
#include "host/core/SProvider.h"
#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

namespace host {

namespace {

const QString kNoExiste = QStringLiteral("NO EXISTE");

}  // namespace

// The host's own provider: it runs what its client sends.
DataServer::DataServer() {
  EnsureProvider(QStringLiteral("DtsPTemporal"), SProvider::Kind::Temporal);
}

DataServer::~DataServer() {
  try {
    Disconnect();
  } catch (const rtl::Exception&) {
    // Going away: a failed commit of the last read transaction has nothing to tell.
  }
  // Queries first: they refer to the connection.
  providers_.clear();
  methodQueries_.clear();
}

void DataServer::Connect(const QString& driverName, const SConnectionParams& params) {
  if (Connected()) Disconnect();
  // The server reads the suite's database; it never makes one. SQLite would create an
  // empty file at a mistyped path and fail later with a missing table.
  database_.SetDriverName(driverName);
  if (database_.Dialect().WouldCreateDatabase(params))
    throw rtl::EDatabaseError(QStringLiteral("No existe el archivo de la base de datos \"%1\"")
                                  .arg(params.Database.trimmed()));
  database_.SetParams(params);
  // Connecting again after the database went away in the middle of a run: the run's
  // reads go on in a read transaction of the new session.
  const bool resume = readTransaction_ || readLost_;
  readTransaction_ = false;
  readLost_ = false;
  database_.Open();
  // The driver has logged in; the caller lets its own copy go.
  OlvidarSecreto(database_.Params().Password);
  if (resume) BeginReadTransaction();
}

void DataServer::Disconnect() {
  try {
    if (readTransaction_) EndReadTransaction();
  } catch (const rtl::Exception&) {
    // Nothing of a read is lost with its commit, and a session that is gone must still
    // be let go.
  }
  readLost_ = false;
  database_.Close();
}

bool DataServer::Connected() const { return database_.Connected(); }

SProvider* DataServer::FindProvider(const QString& name) {
  const auto it = providers_.find(name.trimmed().toUpper());
  return it == providers_.end() ? nullptr : it->second.get();
}

SProvider& DataServer::ProviderByName(const QString& name) {
  if (SProvider* p = FindProvider(name)) return *p;
  throw rtl::EDatabaseError(
      QStringLiteral("El servidor de datos no tiene el proveedor \"%1\"").arg(name));
}

QStringList DataServer::ProviderNames() const {
  QStringList out;
  for (const auto& [key, p] : providers_) out << p->Name();
  return out;
}

SProvider& DataServer::AddProvider(std::unique_ptr<SProvider> provider) {
  SProvider& ref = *provider;
  providers_[provider->Name().trimmed().toUpper()] = std::move(provider);
  return ref;
}

SProvider& DataServer::EnsureProvider(const QString& name, SProvider::Kind kind,
                                      const QString& defaultStatement, const QString& twinOf) {
  if (SProvider* p = FindProvider(name)) return *p;
  auto p = std::make_unique<SProvider>(this, name, kind);
  if (!defaultStatement.isEmpty()) p->SetDefaultStatement(defaultStatement);
  if (!twinOf.isEmpty()) p->SetTwinOf(twinOf);
  return AddProvider(std::move(p));
}

template <typename Fn>
void DataServer::Guarded(Fn fn) {
  if (!database_.InTransaction()) {
    fn();
    return;
  }
  // PostgreSQL aborts the whole transaction at a failed statement; a savepoint keeps the
  // failure to this piece of work on every driver.
  const QString name = QStringLiteral("ZNM_SP%1").arg(++savepoint_);
  database_.ExecSQL(QStringLiteral("SAVEPOINT ") + name);
  try {
    fn();
  } catch (...) {
    try {
      database_.ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
      database_.ExecSQL(QStringLiteral("RELEASE SAVEPOINT ") + name);
    } catch (const rtl::Exception&) {
      // The connection itself failed; the original error tells more.
    }
    throw;
  }
  database_.ExecSQL(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

template <typename Fn>
void DataServer::Reading(Fn fn) {
  if (!database_.InTransaction()) {
    fn();
    return;
  }
  if (!readTransaction_) {
    Guarded(fn);
    return;
  }
  try {
    fn();
  } catch (...) {
    // PostgreSQL ends a transaction at a failed statement: the run reads on in a new one.
    if (database_.Dialect().FailedStatementEndsTransaction()) RestartReadTransaction();
    throw;
  }
}

void DataServer::RestartReadTransaction() {
  readTransaction_ = false;
  try {
    if (database_.Connected() && database_.InTransaction()) database_.Rollback();
  } catch (const rtl::Exception&) {
    // A lost connection; the failure that brought us here is the one to report.
  }
  try {
    BeginReadTransaction();
  } catch (const rtl::Exception&) {
    // Same: the next request reports the connection's state.
  }
  // The session is gone: the run's reads take up a read transaction again once the
  // server is connected anew.
  if (!readTransaction_) readLost_ = true;
}

void DataServer::Fetch(SClientDataSet& client) {
  SProvider& provider = ProviderByName(client.ProviderName());
  QString statement;
  data::TParams params;
  switch (provider.ProviderKind()) {
    case SProvider::Kind::ClientStatement:
      // The client that asks last is the one whose statement the twin answers with.
      if (client.attached_ != &provider) client.Reattach();
      statement = client.CommandText();
      params = client.Params();
      if (statement.trimmed().isEmpty()) statement = provider.DefaultStatement();
      break;
    case SProvider::Kind::Twin: {
      SProvider& twin = ProviderByName(provider.TwinOf());
      twin.CurrentStatement(statement, params);
      // The requesting client's own parameters are laid over the twin's; one it declares
      // without a value leaves the twin's value (the restriction's) in place.
      const data::TParams& own = client.Params();
      for (int i = 0; i < own.Count(); ++i) {
        if (own[i].IsNull()) continue;
        data::TParam& p = params.AddParam(own[i].Name());
        p.SetDataType(own[i].DataType());
        p.SetValue(own[i].Value());
      }
      break;
    }
    case SProvider::Kind::Fixed:
      statement = provider.DefaultStatement();
      params = client.Params();
      break;
    case SProvider::Kind::Temporal:
      statement = client.CommandText();
      params = client.Params();
      break;
  }
  Reading([&] {
    try {
      client.LoadRowsFrom(provider.Answer(statement, params));
    } catch (...) {
      provider.Release();
      throw;
    }
    provider.Release();
  });
}

int DataServer::Call(const QString& method, rtl::Variant& input, rtl::Variant& output,
                     QString& message) {
  if (method.compare(QLatin1String("EjecutarSQL"), Qt::CaseInsensitive) == 0)
    return EjecutarSQL(input, output, message);
  if (method.compare(QLatin1String("DiviPol"), Qt::CaseInsensitive) == 0)
    return DiviPol(input, output, message);
  throw rtl::Exception(
      QStringLiteral("El servidor de datos no tiene el método \"%1\"").arg(method));
}

std::unique_ptr<DataServer::TPreguntaAparte> DataServer::PreguntarSumasAparte(
    const QString& selection, const data::TParams& params, const QString& sums, int keys) {
  auto p = std::make_unique<TPreguntaAparte>();
  p->server_ = this;
  p->statement_ = sums.arg(selection);
  p->params_.Assign(params);
  if (readTransaction_) {
    SQuery& q = MethodQuery(QStringLiteral("aparte"), selection);
    q.Params().Assign(params);
    p->aside_ = q.SumAside(sums, keys);
  }
  return p;
}

DataServer::TPreguntaAparte::~TPreguntaAparte() = default;

std::vector<std::vector<rtl::Variant>> DataServer::TPreguntaAparte::Filas() {
  if (aside_) {
    try {
      auto filas = aside_->Take();
      aside_.reset();
      return filas;
    } catch (const rtl::EDatabaseError&) {
      // A connection of its own could not answer (busy, say): the server's own answers.
      aside_.reset();
    }
  }
  std::vector<std::vector<rtl::Variant>> filas;
  SQuery& q = server_->MethodQuery(QStringLiteral("aparte"), statement_);
  q.Params().Assign(params_);
  // The groups' texts as the database holds them, as the connections beside the run read
  // them: a type cut to its width would add up with another.
  q.SetKeepDatabaseValues(true);
  server_->Reading([&] {
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<rtl::Variant> fila;
      for (int i = 0; i < q.FieldCount(); ++i) fila.push_back(q.Fields(i).Value());
      filas.push_back(std::move(fila));
    }
    q.Close();
  });
  return filas;
}

SQuery& DataServer::MethodQuery(const QString& key, const QString& statement) {
  std::unique_ptr<SQuery>& q = methodQueries_[key];
  if (!q) q = std::make_unique<SQuery>(&database_);
  q->Close();
  QStringList lines;
  lines << statement;
  if (q->SQL().Count() != 1 || q->SQL()[0] != statement) q->SetSQL(lines);
  return *q;
}

int DataServer::EjecutarSQL(const rtl::Variant& statementAndValues, rtl::Variant& output,
                            QString& message) {
  message.clear();
  // A write does not wait for the end of the run: it ends the run's read transaction,
  // goes in on its own, and a new read transaction takes over (SQLite would otherwise
  // hold its write lock, and PostgreSQL the rows, until the run is over).
  const bool resume = readTransaction_;
  int result = 0;
  try {
    if (resume) EndReadTransaction();
    if (!statementAndValues.IsArray() || statementAndValues.Array().empty())
      throw rtl::EDatabaseError(QStringLiteral("EjecutarSQL necesita una sentencia"));
    const rtl::VariantArray& values = statementAndValues.Array();
    const QString statement = values[0].ToString();
    if (statement.trimmed().isEmpty())
      throw rtl::EDatabaseError(QStringLiteral("EjecutarSQL necesita una sentencia"));
    SQuery& q = MethodQuery(QStringLiteral("EjecutarSQL"), statement);
    data::TParams& params = q.Params();
    const int given = static_cast<int>(values.size()) - 1;
    // A parameter left without its value would run as null: a delete that removes
    // nothing would be reported as done.
    if (given != params.Count())
      throw rtl::EDatabaseError(QStringLiteral("%1 valores para %2 parámetros\nSQL: %3")
                                    .arg(given)
                                    .arg(params.Count())
                                    .arg(statement.trimmed()));
    for (int i = 0; i < params.Count(); ++i) {
      data::TParam& p = params[i];
      p.SetDataType(data::TFieldType::Unknown);
      const rtl::Variant& v = values[static_cast<std::size_t>(i) + 1];
      p.SetValue(v.IsEmpty() ? rtl::Variant::Null() : v);
    }
    Guarded([&] { q.ExecSQL(); });
    output = rtl::Variant(static_cast<std::int32_t>(q.RowsAffected()));
  } catch (const rtl::Exception& e) {
    message = e.Message();
    result = 1;
  }
  if (resume && !readTransaction_) {
    try {
      BeginReadTransaction();
    } catch (const rtl::Exception&) {
      // The connection's trouble shows at the next request.
    }
  }
  return result;
}

int DataServer::DiviPol(const rtl::Variant& input, rtl::Variant& output, QString& message) {
  message.clear();
  try {
    if (!input.IsArray())
      throw rtl::EVariantError(QStringLiteral("DiviPol necesita un arreglo de códigos"));
    const rtl::VariantArray& in = input.Array();
    std::int32_t code[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < in.size(); ++i)
      code[i] = in[i].IsEmptyOrNull() ? 0 : in[i].ToInt32();

    // One name, or "NO EXISTE"; a code of 0 is never found, as in the client's caches.
    auto name = [this](const QString& key, const QString& sql, int count,
                       const std::int32_t* values) {
      SQuery& q = MethodQuery(key, sql);
      data::TParams& params = q.Params();
      for (int i = 0; i < count && i < params.Count(); ++i) params[i].SetAsInteger(values[i]);
      QString result = kNoExiste;
      Reading([&] {
        q.Open();
        if (!q.IsEmpty()) result = q.Fields(0).AsString();
        q.Close();
      });
      return result;
    };
    rtl::VariantArray names(4);
    names[0] =
        code[0] > 0
            ? name(QStringLiteral("pais"),
                   QStringLiteral("SELECT nom_pais FROM gn_paise WHERE cod_pais = :P"), 1, code)
            : kNoExiste;
    names[1] = code[1] > 0
                   ? name(QStringLiteral("dpto"),
                          QStringLiteral(
                              "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D "
                              "AND cod_mpio = 0 ORDER BY cod_loca"),
                          2, code)
                   : kNoExiste;
    names[2] = code[2] > 0
                   ? name(QStringLiteral("mpio"),
                          QStringLiteral(
                              "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D "
                              "AND cod_mpio = :M AND cod_loca = 0"),
                          3, code)
                   : kNoExiste;
    names[3] = code[3] > 0
                   ? name(QStringLiteral("loca"),
                          QStringLiteral(
                              "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D "
                              "AND cod_mpio = :M AND cod_loca = :L"),
                          4, code)
                   : QString();
    output = rtl::Variant(std::move(names));
    return 0;
  } catch (const rtl::Exception& e) {
    message = e.Message();
    return 1;
  }
}

bool DataServer::BeginReadTransaction() {
  if (!Connected() || database_.InTransaction()) return false;
  const sql::Dialect& dialect = database_.Dialect();
  if (!dialect.ReadsInTransaction()) return false;
  database_.StartTransaction();
  if (const QStringList settings = dialect.ReadTransactionSettings(); !settings.isEmpty()) {
    try {
      for (const QString& setting : settings) database_.ExecSQL(setting);
    } catch (...) {
      database_.Rollback();
      throw;
    }
  }
  readTransaction_ = true;
  return true;
}

void DataServer::EndReadTransaction() {
  readLost_ = false;
  if (!readTransaction_) return;
  readTransaction_ = false;
  if (database_.Connected() && database_.InTransaction()) database_.Commit();
}

TReadTransactionGuard::TReadTransactionGuard(DataServer& server) : server_(server) {
  started_ = server_.BeginReadTransaction();
}

TReadTransactionGuard::~TReadTransactionGuard() {
  if (!started_) return;
  try {
    Finish();
  } catch (const rtl::Exception&) {
    // Nothing to keep of a read; the commit's failure is the connection's, seen next time.
  }
}

void TReadTransactionGuard::Finish() {
  if (!started_) return;
  started_ = false;
  server_.EndReadTransaction();
}

}  // namespace host
