/*
 * Owns one Qt connection registered under a name unique in the process, and leaves what differs
 * between backends to a dialect object picked by driver name. Open registers and configures that
 * connection, raises the generation number and runs the hooks; Close lets the attached queries go
 * first, then rolls back a pending transaction and closes the session. A flag that Open, Close,
 * StartTransaction, Commit and Rollback keep up to date tells whether a transaction is running.
 * Driver failures are raised as rtl::EDatabaseError with the password blotted out.
 */
#include "platform/data/sql/SDatabase.h"

#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>

namespace {

// Atomic, so that connections created on different threads still get distinct names; the first one
// is "znm_sdatabase_1".
std::atomic<std::uint64_t> g_connection_serial{0};

}  // namespace

// An absent key leaves an empty text, or 0 for the port. The password stays empty and both
// timeouts keep the defaults of the struct.
SConnectionParams SConnectionParams::FromIni(const rtl::IniFile& ini, const QString& section) {
  SConnectionParams p;
  p.Server = ini.ReadString(section, QStringLiteral("Server"), QString());
  p.Database = ini.ReadString(section, QStringLiteral("Database"), QString());
  p.UserName = ini.ReadString(section, QStringLiteral("UserName"), QString());
  p.Port = ini.ReadInteger(section, QStringLiteral("Port"), 0);
  p.OdbcDriver = ini.ReadString(section, QStringLiteral("OdbcDriver"), QString());
  p.Dsn = ini.ReadString(section, QStringLiteral("Dsn"), QString());
  return p;
}

SDatabase::SDatabase(const QString& driverName)
    : connection_name_(QStringLiteral("znm_sdatabase_%1").arg(++g_connection_serial)) {
  UseDriver(driverName.trimmed().toUpper());
}

// For an unknown name the ODBC dialect stands in, so that callers can use dialect_ without a null
// check. known_driver_ is taken before that replacement and is what makes Open refuse the name.
void SDatabase::UseDriver(const QString& upper) {
  driver_name_ = upper;
  dialect_ = sql::MakeDialect(upper);
  known_driver_ = dialect_ != nullptr;
  if (!dialect_) dialect_ = sql::MakeDialect(QString::fromLatin1(sql::kDriverOdbc));
}

bool SDatabase::IsSqlite() const {
  return known_driver_ && dialect_->EngineKind() == sql::Engine::Sqlite;
}

bool SDatabase::IsPostgres() const {
  return known_driver_ && dialect_->EngineKind() == sql::Engine::Postgres;
}

SDatabase::~SDatabase() {
  try {
    Close();
  } catch (...) {
    // A failing rollback at teardown has nobody left to tell.
  }
  // Walks a copy, since these calls run query code that may change the list. The queries must let
  // go of their statements before removeDatabase, and as they may outlive this object they also
  // forget their pointer to it.
  for (SQuery* q : std::vector<SQuery*>(queries_)) q->ConnectionDestroyed();
  queries_.clear();
  if (QSqlDatabase::contains(connection_name_)) QSqlDatabase::removeDatabase(connection_name_);
}

bool SDatabase::IsKnownDriver(const QString& name) {
  return sql::IsKnownDriverName(name.trimmed().toUpper());
}

void SDatabase::SetDriverName(const QString& name) {
  const QString upper = name.trimmed().toUpper();
  if (upper == driver_name_) return;
  Close();
  // Qt ties a registered connection to the driver it was added with, so it is removed here and the
  // next Open adds it again with the new one.
  if (QSqlDatabase::contains(connection_name_)) QSqlDatabase::removeDatabase(connection_name_);
  UseDriver(upper);
}

// The false tells Qt to hand out the connection without trying to open it.
QSqlDatabase SDatabase::Handle() const { return QSqlDatabase::database(connection_name_, false); }

bool SDatabase::Connected() const {
  return QSqlDatabase::contains(connection_name_) && Handle().isOpen();
}

void SDatabase::SetConnected(bool value) {
  if (value)
    Open();
  else
    Close();
}

QString SDatabase::OdbcConnectionString() const { return dialect_->OdbcConnectionString(params_); }

void SDatabase::Open() {
  // An open connection is left as it is: the generation stays and AfterConnect does not run again.
  if (Connected()) return;
  if (!known_driver_)
    throw rtl::EDatabaseError(
        QStringLiteral("Controlador de base de datos desconocido: \"%1\"").arg(driver_name_));
  dialect_->CheckParams(params_);
  const QString qtDriver = dialect_->QtDriver();
  QSqlDatabase db = QSqlDatabase::contains(connection_name_)
                        ? Handle()
                        : QSqlDatabase::addDatabase(qtDriver, connection_name_);
  if (!db.isValid())
    throw rtl::EDatabaseError(
        QStringLiteral("El controlador de base de datos %1 (%2) no está instalado")
            .arg(driver_name_, qtDriver));
  // Statements prepared on an earlier session (one the server dropped, say) must not
  // outlive it into the new one.
  for (SQuery* q : std::vector<SQuery*>(queries_)) q->DropStatement();
  dialect_->Configure(db, params_);
  const bool ok = db.open();
  // The driver has what it needs; the password stays nowhere else.
  dialect_->ForgetPassword(db, params_);
  // What was being reached comes first, then what the server or the driver said.
  if (!ok)
    throw rtl::EDatabaseError(Scrub(dialect_->DescribeTarget(params_) + QStringLiteral(": ") +
                                    DriverMessage(db.lastError())));
  // A new session starts without a transaction, and the new number marks statements prepared on an
  // earlier session as gone.
  in_transaction_ = false;
  ++generation_;
  try {
    dialect_->AfterOpen(db);
  } catch (const rtl::EDatabaseError& e) {
    // A session whose setup failed is closed again, so that Connected() is false once the error
    // reaches the caller.
    db.close();
    throw rtl::EDatabaseError(Scrub(e.Message()));
  }
  if (AfterConnect) AfterConnect(this);
}

void SDatabase::CloseQueries() {
  for (SQuery* q : std::vector<SQuery*>(queries_)) q->ConnectionClosing();
}

void SDatabase::Close() {
  if (!QSqlDatabase::contains(connection_name_)) return;
  QSqlDatabase db = Handle();
  // A session the driver found broken reads as closed; its queries still let go.
  CloseQueries();
  // No rollback is sent here: a lost session took its transaction with it, so clearing the flag is
  // enough.
  if (!db.isOpen()) {
    in_transaction_ = false;
    return;
  }
  if (in_transaction_) {
    in_transaction_ = false;
    db.rollback();
  }
  db.close();
}

void SDatabase::StartTransaction(bool paraEscribir) {
  Open();
  if (in_transaction_) throw rtl::EDatabaseError(QStringLiteral("Ya hay una transacción activa"));
  QSqlDatabase db = Handle();
  CountStatement();
  // A dialect without a statement of its own for this gives an empty text, and the plain
  // transaction of the Qt driver is used instead.
  if (const QString begin = dialect_->BeginForWriting(); paraEscribir && !begin.isEmpty()) {
    QSqlQuery q(db);
    if (!q.exec(begin)) RaiseError(q.lastError(), begin);
  } else if (!db.transaction()) {
    RaiseError(db.lastError(), QStringLiteral("BEGIN TRANSACTION"));
  }
  in_transaction_ = true;
}

void SDatabase::Commit() {
  if (!in_transaction_ || !Connected())
    throw rtl::EDatabaseError(QStringLiteral("No hay una transacción activa"));
  QSqlDatabase db = Handle();
  CountStatement();
  // When this raises, the flag stays set, so that Rollback can still be called;
  // SQuery::ApplyUpdates relies on that.
  if (!db.commit()) RaiseError(db.lastError(), QStringLiteral("COMMIT"));
  in_transaction_ = false;
}

void SDatabase::Rollback() {
  if (!in_transaction_ || !Connected())
    throw rtl::EDatabaseError(QStringLiteral("No hay una transacción activa"));
  QSqlDatabase db = Handle();
  // Cleared before the attempt, so even a failed rollback leaves the object outside a transaction
  // and a second call raises.
  in_transaction_ = false;
  CountStatement();
  if (!db.rollback()) RaiseError(db.lastError(), QStringLiteral("ROLLBACK"));
}

int SDatabase::ExecSQL(const QString& statement) {
  Open();
  QSqlQuery q(Handle());
  q.setForwardOnly(true);
  CountStatement();
  if (!q.exec(statement)) RaiseError(q.lastError(), statement);
  return q.numRowsAffected();
}

// A two-letter password stays in the text; one of three letters or more is replaced wherever it
// occurs.
QString SDatabase::Scrub(const QString& text) const {
  // Drivers do not echo passwords; should one ever do, it stops here. Very short
  // passwords would blot out ordinary letters and are left to that rule.
  if (params_.Password.size() < 3 || !text.contains(params_.Password)) return text;
  QString s = text;
  s.replace(params_.Password, QStringLiteral("********"));
  return s;
}

// Joins both texts of the error unless one already contains the other's words: driver text "Unable
// to fetch" and database text "disk error" give "[SQLITE] Unable to fetch: disk error".
QString SDatabase::DriverMessage(const QSqlError& error) const {
  QString message = error.databaseText().trimmed();
  const QString driverText = error.driverText().trimmed();
  if (message.isEmpty())
    message = driverText;
  else if (!driverText.isEmpty() && !message.contains(driverText))
    message = driverText + QStringLiteral(": ") + message;
  if (message.isEmpty()) message = QStringLiteral("Error desconocido de la base de datos");
  return QStringLiteral("[%1] ").arg(driver_name_) + message;
}

void SDatabase::RaiseError(const QSqlError& error, const QString& statement) const {
  QString message = DriverMessage(error);
  if (!statement.trimmed().isEmpty()) message += QStringLiteral("\nSQL: ") + statement.trimmed();
  // Scrubbing the joined text also covers a password written in the statement itself.
  throw rtl::EDatabaseError(Scrub(message));
}

// The list does not own the queries, and attaching one twice keeps a single entry.
void SDatabase::Attach(SQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end())
    queries_.push_back(query);
}

void SDatabase::Detach(SQuery* query) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}
