#pragma once

#include "platform/data/sql/SqlValues.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

struct SConnectionParams;

// What differs between the suite's backends, in one place: each backend is one dialect
// (DialectSqlite.cpp, DialectPostgres.cpp, DialectOdbc.cpp), made by the suite's driver
// name. Code above the SQL layer asks a connection's dialect and never compares names.
namespace sql {

// The suite's driver names.
inline constexpr const char* kDriverSqlite = "SQLITE";
inline constexpr const char* kDriverPostgres = "PG";
inline constexpr const char* kDriverSqlServer = "MSSQL";
inline constexpr const char* kDriverOracle = "ORA";
inline constexpr const char* kDriverOdbc = "ODBC";

// The Qt driver family a connection runs on: the native readers exist for the first two.
enum class Engine { Sqlite, Postgres, Odbc };

// The database server behind a connection, for what only the server decides (statement
// syntax, locks). Known from the driver name, or for generic ODBC after connecting.
enum class Server { Unknown, Sqlite, Postgres, SqlServer, Oracle, MariaDb };

class Dialect {
 public:
  virtual ~Dialect() = default;

  // --- the connection
  virtual QString DriverName() const = 0;
  virtual Engine EngineKind() const = 0;
  virtual QString QtDriver() const = 0;
  // Raises rtl::EDatabaseError when the parameters cannot name a database (before any
  // connection is tried, so that the driver never guesses).
  virtual void CheckParams(const SConnectionParams& params) const;
  virtual void Configure(QSqlDatabase& db, const SConnectionParams& params) const = 0;
  // Once the driver has tried to connect: the password stays nowhere in the Qt connection.
  virtual void ForgetPassword(QSqlDatabase& db, const SConnectionParams& params) const;
  // ODBC: what the driver manager gets (user and password go beside it, to the driver
  // only); empty for the native drivers.
  virtual QString OdbcConnectionString(const SConnectionParams&) const { return QString(); }
  // "No se pudo conectar con ..." for a failed open, naming what was reached.
  virtual QString DescribeTarget(const SConnectionParams& params) const;
  // Right after a successful open, before anything else runs on the connection (its
  // settings and what the connection must learn of its server). Raises
  // rtl::EDatabaseError.
  virtual void AfterOpen(QSqlDatabase& db);
  // True when opening would create the database the parameters name (an SQLite file
  // that does not exist): the suite's database is never made by reading it.
  virtual bool WouldCreateDatabase(const SConnectionParams& params) const;
  // The server behind the connection.
  virtual Server ServerKind() const = 0;

  // --- statements
  // True when only one statement per query reaches the server reliably.
  virtual bool OneStatementPerQuery() const { return false; }
  virtual DateBinding Dates() const { return DateBinding::QtDateTime; }
  virtual ColumnTypes ColumnTypeSource() const { return ColumnTypes::OdbcSqlType; }
  // A text parameter's marker: "?" unless the driver must be given the text differently
  // (MarkerRepeats says how many values the marker takes).
  virtual QString TextMarker() const { return QStringLiteral("?"); }
  int TextMarkerRepeats() const { return static_cast<int>(TextMarker().count(u'?')); }

  // --- transactions
  // The statement that starts a transaction that will write, when the driver's own
  // start is not enough (SQLite takes the write lock at once); empty otherwise.
  virtual QString BeginForWriting() const { return QString(); }
  // Whether a run's reads get a read transaction, and what follows its start.
  virtual bool ReadsInTransaction() const { return false; }
  virtual QStringList ReadTransactionSettings() const { return {}; }
  // True when a failed statement ends the whole transaction (PostgreSQL).
  virtual bool FailedStatementEndsTransaction() const { return false; }
  virtual QString Savepoint(const QString& name) const;
  virtual QString RollbackToSavepoint(const QString& name) const;
  // Empty when the server releases savepoints with the transaction only.
  virtual QString ReleaseSavepoint(const QString& name) const;

  // --- the general library's statements
  // The session settings of the library's own connection after it connects.
  virtual QStringList SessionSettings() const { return {}; }
  // "COLUMN = COLUMN + line break + PARAM" for the error log's growing text.
  virtual QString AppendLine(const QString& column, const QString& param) const;
  // True when the error log's writer numbers RMT_ERRO itself (0); the server does it
  // elsewhere.
  virtual bool WritesLogRowNumber() const { return false; }
  // A reading hint after a table name that keeps the read from waiting on writers.
  virtual QString NoLockHint() const { return QString(); }
  // The record-number counter: a statement that locks its table inside the transaction,
  // and the hint or clause its read takes so that the row (or its absence) stays held.
  virtual QString LockCounterTable(const QString& table) const;
  // What lets that lock go after the transaction ends; empty when the end does.
  virtual QString UnlockCounterTable(const QString&) const { return QString(); }
  virtual QString CounterReadHint() const { return QString(); }
  virtual QString CounterReadSuffix() const { return QString(); }
};

// The dialect of a suite driver name, compared as given ("SQLITE", "PG", "MSSQL", "ORA",
// "ODBC"); null for any other.
std::unique_ptr<Dialect> MakeDialect(const QString& driverName);
bool IsKnownDriverName(const QString& driverName);
// Every driver name the factory knows, the embedded default first.
QStringList KnownDriverNames();
// The driver name of a session protocol ("POSTGRES", "SQLSERVER", "ORACLE" or a driver
// name); the embedded SQLite for any other.
QString DriverForProtocol(const QString& protocol);
// The driver family and the server behind an open QtSql connection (the demo-data
// generator works on those).
Engine EngineOf(const QSqlDatabase& db);
// The marker a text parameter needs on an open QtSql connection (Dialect::TextMarker).
QString TextMarkerOf(QSqlDatabase& db);
Server ServerOf(const QSqlDatabase& db);

}  // namespace sql
