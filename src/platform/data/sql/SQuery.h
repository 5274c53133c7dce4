#pragma once

#include "platform/data/sql/SqliteAside.h"

#include "platform/data/DataSet.h"
#include "platform/data/Param.h"
#include "platform/rtl/Text.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SDatabase;

// A direct query on an SDatabase: statement lines with named ":NAME" parameters, typed
// parameter values, the driver's conditional-text markers, and the rows of a SELECT held
// in the dataset. A statement run again with new parameter values is not prepared again.
//
// Cached updates: with CachedUpdates() on, appended rows are kept pending (ChangeCount)
// until ApplyUpdates writes them all in one transaction into UpdateTableName() (by default
// the first table after FROM); fields named in AutoIncFields() are left to the database.
class SQuery : public data::TDataSet {
 public:
  explicit SQuery(SDatabase* connection = nullptr);
  ~SQuery() override;

  SDatabase* Connection() const { return connection_; }
  void SetConnection(SDatabase* connection);  // closes the query

  // The statement as lines. Changing it (here or through SetSQL) rebuilds Params from the
  // text's parameters, keeping the values of names that stay, and unprepares the query.
  rtl::StringList& SQL() { return sql_; }
  const rtl::StringList& SQL() const { return sql_; }
  void SetSQL(const QString& text);
  void SetSQL(const QStringList& lines);
  QString SQLText() const;  // the lines joined with line breaks
  // The statement as the connection's driver gets it: markers expanded.
  QString ExpandedSQL();

  data::TParams& Params();
  int ParamsCount();
  data::TParam& ParamByName(const QString& name);  // raises EDatabaseError when missing
  data::TParam* FindParam(const QString& name);

  // Runs a statement that returns no rows. Raises rtl::EDatabaseError with the driver's
  // message and the statement; rtl::EConvertError for a parameter value of the wrong type,
  // before anything reaches the database.
  void ExecSQL();
  int RowsAffected() const { return rows_affected_; }

  void Prepare();
  // This query's selection summed beside its connection's reads by `sums` over "%1" (see
  // sql::SqliteAside::StartSums), on as many connections as the readers take.
  std::unique_ptr<sql::SqliteAside> SumAside(const QString& sums, int keys);
  void Unprepare();
  bool Prepared() const;
  void SetPrepared(bool value);

  int Company() const { return company_; }
  void SetCompany(int company) { company_ = company; }
  bool DebugMode() const { return debug_mode_; }
  void SetDebugMode(bool value) { debug_mode_ = value; }
  // Each statement run goes to the log category "znm.sql" (with its parameter names and
  // types, never their values).
  bool SLogSQL() const { return slog_sql_; }
  void SetSLogSQL(bool value) { slog_sql_ = value; }

  // --- cached updates
  bool CachedUpdates() const { return cached_updates_; }
  void SetCachedUpdates(bool value);
  int ChangeCount() const { return static_cast<int>(pending_.size()); }
  bool UpdatesPending() const { return !pending_.empty(); }
  // Writes every pending row in one transaction (a savepoint when the connection is
  // already in one). Returns how many rows failed; after a failure nothing is kept in the
  // database and every row stays pending. maxErrors < 0: try every row; otherwise stop
  // once more than maxErrors rows failed.
  int ApplyUpdates(int maxErrors = -1);
  // The pending rows count as written from now on.
  void CommitUpdates();
  // Drops the pending rows from the dataset.
  void CancelUpdates();
  // The messages of the rows that failed in the last ApplyUpdates.
  const QStringList& UpdateErrors() const { return update_errors_; }

  const QString& UpdateTableName() const { return update_table_; }
  void SetUpdateTableName(const QString& name) { update_table_ = name; }
  const QStringList& AutoIncFields() const { return auto_inc_fields_; }
  void SetAutoIncFields(const QStringList& names) { auto_inc_fields_ = names; }
  bool IsAutoIncField(const QString& name) const;

  // Editing, tracked for cached updates (the dataset's Post and Delete are virtual, so
  // the implicit posts of navigation, Append and AppendRecord come here as well).
  void Post() override;
  void Delete() override;

  // Runs when the query's connection is about to close or go, while it can still be used:
  // a query holding cached rows writes them here, before closing drops them. Must not
  // throw (it runs from destructors too).
  std::function<void(SQuery&)> BeforeConnectionClose;

  // Called by the connection.
  void ConnectionClosing();
  void DropStatement();  // the prepared statement goes, the rows stay
  void ConnectionDestroyed();

 protected:
  void DoOpen() override;
  void DoClose() override;

 private:
  struct Prep;
  struct Pending {
    std::int64_t bookmark = 0;
    std::vector<rtl::Variant> values;  // the data fields in order
  };

  void SyncText();
  SDatabase& RequireConnection();
  void MakePlan(SDatabase& db);
  void EnsurePrepared();
  void ConvertParams();
  void UseTextMarkers();
  void OpenSqlite();
  bool OpenPostgres();  // false: the driver reads it
  void Execute();
  void LogStatement() const;
  void BuildFieldDefs(data::TFieldDefs& defs, bool& stable);
  const data::TFieldDefs& ResultFieldDefs();
  [[noreturn]] void RaiseNoRows() const;
  void ReleaseStatement();
  Pending Snapshot();
  QString TargetTable() const;

  SDatabase* connection_ = nullptr;
  rtl::StringList sql_;
  std::vector<QString> synced_lines_;
  QString text_;
  data::TParams params_;
  std::unique_ptr<Prep> prep_;
  int rows_affected_ = -1;
  int company_ = 0;
  bool debug_mode_ = false;
  bool slog_sql_ = false;

  bool cached_updates_ = false;
  std::vector<Pending> pending_;
  QStringList update_errors_;
  QString update_table_;
  QStringList auto_inc_fields_;
};
