#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSqlError;
class SQuery;

namespace sql {
class Dialect;
}

namespace rtl {
class IniFile;
}

// Where and as whom a connection logs in. SQLite reads only Database (the file, or
// ":memory:"). MSSQL, ORA and ODBC go through unixODBC: a DSN when given, else a driver
// string built from OdbcDriver, Server, Port and Database.
struct SConnectionParams {
  QString Server;    // host name or, for PG, a socket folder
  QString Database;  // database name or SQLite file
  QString UserName;
  QString Password;    // handed to the driver only
  int Port = 0;        // 0: the driver's default
  QString OdbcDriver;  // a driver of odbcinst.ini, e.g. "FreeTDS"
  QString Dsn;         // a data source of odbc.ini
  int ConnectTimeoutSec = 10;
  int BusyTimeoutMs = 10000;  // SQLite: how long a statement waits on a locked file

  // Everything but the password, from a section of an installation settings file (keys
  // Server, Database, UserName, Port, OdbcDriver, Dsn): secrets do not live in files.
  static SConnectionParams FromIni(const rtl::IniFile& ini, const QString& section);
};

// A direct database connection, chosen by driver name: "SQLITE" (the embedded default),
// "PG", "MSSQL", "ORA" and "ODBC", each a dialect of this layer (Dialect.h). Every
// instance has its own Qt connection.
class SDatabase {
 public:
  explicit SDatabase(const QString& driverName = QStringLiteral("SQLITE"));
  ~SDatabase();
  SDatabase(const SDatabase&) = delete;
  SDatabase& operator=(const SDatabase&) = delete;

  // Component name, for messages.
  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

  // Design-time settings of the suite's connections, kept as given: this connection never
  // prompts for a login, opens no transaction of its own on connecting and leaves the
  // isolation level to the server.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool value) { login_prompt_ = value; }
  bool STransac() const { return s_transac_; }
  void SetSTransac(bool value) { s_transac_ = value; }
  int SIsolationLevel() const { return s_isolation_level_; }
  void SetSIsolationLevel(int value) { s_isolation_level_ = value; }

  // As set, upper-cased; changing it closes the connection.
  const QString& DriverName() const { return driver_name_; }
  void SetDriverName(const QString& name);
  static bool IsKnownDriver(const QString& name);

  const SConnectionParams& Params() const { return params_; }
  SConnectionParams& Params() { return params_; }
  void SetParams(const SConnectionParams& params) { params_ = params; }

  // Raises rtl::EDatabaseError with the driver's message; never with the password.
  void Open();
  void Close();
  bool Connected() const;
  void SetConnected(bool value);

  // Runs after every successful Open, before Open returns.
  std::function<void(SDatabase* sender)> AfterConnect;

  // A transaction that will write: on SQLite it takes the file's write lock at once
  // (BEGIN IMMEDIATE), so that a read inside it cannot be overtaken by another writer.
  void StartTransaction(bool paraEscribir = false);
  void Commit();
  void Rollback();
  bool InTransaction() const { return in_transaction_; }

  // Runs one statement without parameters and results (session settings and the like).
  // Returns the rows affected, -1 when the driver does not tell.
  int ExecSQL(const QString& statement);

  // Statements sent to the database (runs, not preparations) and preparations made,
  // since the connection object was created.
  std::int64_t StatementCount() const { return statement_count_; }
  std::int64_t PrepareCount() const { return prepare_count_; }

  // What differs on this connection's backend; an unknown driver name gets the generic
  // ODBC dialect's answers (and cannot open).
  sql::Dialect& Dialect() const { return *dialect_; }
  // The native Qt drivers, for the readers that work on their handles.
  bool IsSqlite() const;
  bool IsPostgres() const;

  // Through unixODBC: what the driver manager gets (user and password go beside it, to
  // the driver only).
  QString OdbcConnectionString() const;

  // For SQuery: the Qt connection (valid while Connected()), the counters, the errors.
  QSqlDatabase Handle() const;
  const QString& ConnectionName() const { return connection_name_; }
  void CountStatement() { ++statement_count_; }
  void CountPrepare() { ++prepare_count_; }
  // Raises rtl::EDatabaseError: the driver's message and the statement it concerns.
  [[noreturn]] void RaiseError(const QSqlError& error, const QString& statement) const;
  // The driver's text with the password, should a driver echo it, blotted out.
  QString Scrub(const QString& text) const;
  // Bumped at every Open, so that queries know their prepared statements are gone.
  std::uint64_t Generation() const { return generation_; }

  void Attach(SQuery* query);
  void Detach(SQuery* query);

 private:
  void UseDriver(const QString& upperName);
  QString DriverMessage(const QSqlError& error) const;
  void CloseQueries();

  QString name_;
  QString driver_name_;
  std::unique_ptr<sql::Dialect> dialect_;
  bool known_driver_ = false;
  QString connection_name_;
  bool login_prompt_ = false;
  bool s_transac_ = false;
  int s_isolation_level_ = 0;
  SConnectionParams params_;
  bool in_transaction_ = false;
  std::int64_t statement_count_ = 0;
  std::int64_t prepare_count_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<SQuery*> queries_;
};
