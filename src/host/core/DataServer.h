#pragma once

#include "host/core/SProvider.h"
#include "platform/data/Param.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SqliteAside.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class SClientDataSet;
class SQuery;

namespace host {

// The suite's remote data server, in process. It holds its own connection to the suite's
// database, the providers the client datasets name, and the methods the plug-in calls by
// name. One server stands behind each SDCOMConnection.
class DataServer {
 public:
  DataServer();
  ~DataServer();
  DataServer(const DataServer&) = delete;
  DataServer& operator=(const DataServer&) = delete;

  // --- the database
  // Opens the server's connection. Raises rtl::EDatabaseError with the driver's message,
  // never with the password.
  void Connect(const QString& driverName, const SConnectionParams& params);
  void Disconnect();
  bool Connected() const;
  SDatabase& Database() { return database_; }

  // --- providers ("DtsPNmNCMov", "DSPNmNCMov", ... found without regard to case). The
  // server has "DtsPTemporal" of its own; the generator and the general library give it
  // theirs.
  SProvider* FindProvider(const QString& name);
  SProvider& ProviderByName(const QString& name);  // raises rtl::EDatabaseError
  QStringList ProviderNames() const;
  // Adds (or replaces) a provider; the server owns it.
  SProvider& AddProvider(std::unique_ptr<SProvider> provider);
  // The provider of that name, made with the kind, default statement and twin given when
  // the server has none yet. One it has is kept as it is: its client may hold a statement.
  SProvider& EnsureProvider(const QString& name, SProvider::Kind kind,
                            const QString& defaultStatement = QString(),
                            const QString& twinOf = QString());

  // Fills the client dataset with the rows its provider answers (SClientDataSet::Open).
  void Fetch(SClientDataSet& client);

  // --- methods called by name
  // "EjecutarSQL" and "DiviPol"; another name raises rtl::Exception. The arguments are
  // the method's three by-reference arguments.
  int Call(const QString& method, rtl::Variant& input, rtl::Variant& output, QString& message);

  // A statement followed by the values of its named parameters by position, one value
  // for each parameter (a missing or an extra value is a failure). Answers 0
  // after success (output: the rows affected) and 1 after a failure, with the database's
  // message. Inside the run's read transaction the write is committed at once.
  int EjecutarSQL(const rtl::Variant& statementAndValues, rtl::Variant& output, QString& message);

  // Country, department, municipality and locality codes to their four names from
  // gn_paise and gn_divip; "NO EXISTE" for a code not found (a locality of 0 gives the
  // empty text). Answers 0, or 1 with a message.
  int DiviPol(const rtl::Variant& input, rtl::Variant& output, QString& message);

  // --- sums beside the run's reads
  // Inside the run's read transaction on a SQLite file the sums are asked at once, on
  // connections and threads of their own that see the run's state; elsewhere they are asked
  // on the server's connection when their rows are taken. Take them before the read
  // transaction ends.
  class TPreguntaAparte {
   public:
    ~TPreguntaAparte();
    std::vector<std::vector<rtl::Variant>> Filas();

   private:
    friend class DataServer;
    DataServer* server_ = nullptr;
    QString statement_;
    data::TParams params_;
    std::unique_ptr<sql::SqliteAside> aside_;
  };
  // Sums over a selection, `sums` a statement over "%1" that stands for the selection: where
  // it can, the selection's ranges are summed on connections of their own and the rows with
  // equal first `keys` cells added up; elsewhere the whole statement is asked.
  std::unique_ptr<TPreguntaAparte> PreguntarSumasAparte(const QString& selection,
                                                        const data::TParams& params,
                                                        const QString& sums, int keys);

  // --- one read transaction for a run (see TReadTransactionGuard)
  // Starts it where the driver allows (SQLite, PostgreSQL) and none is active; true when
  // this call started one.
  bool BeginReadTransaction();
  void EndReadTransaction();
  bool InReadTransaction() const { return readTransaction_; }

 private:
  SQuery& MethodQuery(const QString& key, const QString& statement);
  // Runs fn so that a failure inside an active transaction undoes only its own work.
  template <typename Fn>
  void Guarded(Fn fn);
  // Runs a read; a failure inside the run's read transaction leaves a usable one behind.
  template <typename Fn>
  void Reading(Fn fn);
  void RestartReadTransaction();

  SDatabase database_;
  std::map<QString, std::unique_ptr<SProvider>> providers_;  // by upper-case name
  std::map<QString, std::unique_ptr<SQuery>> methodQueries_;
  bool readTransaction_ = false;
  bool readLost_ = false;  // the run's read transaction went with a lost connection
  int savepoint_ = 0;
};

// Keeps the server's reads of one run in one transaction, so that they see one state of
// the database (SQLite: one snapshot from the first read on; PostgreSQL: repeatable read).
// Where the driver offers no such thing, or a transaction is already running, it does
// nothing. A write through "EjecutarSQL" meanwhile is committed at once and the reads go
// on in a new transaction.
class TReadTransactionGuard {
 public:
  explicit TReadTransactionGuard(DataServer& server);
  ~TReadTransactionGuard();
  TReadTransactionGuard(const TReadTransactionGuard&) = delete;
  TReadTransactionGuard& operator=(const TReadTransactionGuard&) = delete;

  bool Active() const { return started_; }
  // Ends the transaction now; raises rtl::EDatabaseError when the commit fails.
  void Finish();

 private:
  DataServer& server_;
  bool started_ = false;
};

}  // namespace host
