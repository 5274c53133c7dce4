#include "platform/data/sql/SDatabase.h"

#include "platform/data/sql/SQuery.h"
#include "platform/data/sql/SqliteFunctions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<std::uint64_t> g_connection_serial{0};

QString QtDriverFor(const QString& name) {
  if (name == QLatin1String("SQLITE")) return QStringLiteral("QSQLITE");
  if (name == QLatin1String("PG")) return QStringLiteral("QPSQL");
  if (name == QLatin1String("MSSQL") || name == QLatin1String("ORA"))
    return QStringLiteral("QODBC");
  return QString();
}

// A value of an ODBC connection string, braced when it holds a separator.
QString OdbcValue(const QString& v) {
  if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed()) {
    QString quoted = v;
    quoted.replace(u'}', QLatin1String("}}"));
    return u'{' + quoted + u'}';
  }
  return v;
}

}  // namespace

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
    : driver_name_(driverName.trimmed().toUpper()),
      connection_name_(QStringLiteral("znm_sdatabase_%1").arg(++g_connection_serial)) {}

SDatabase::~SDatabase() {
  try {
    Close();
  } catch (...) {
    // A failing rollback at teardown has nobody left to tell.
  }
  for (SQuery* q : std::vector<SQuery*>(queries_)) q->ConnectionDestroyed();
  queries_.clear();
  if (QSqlDatabase::contains(connection_name_)) QSqlDatabase::removeDatabase(connection_name_);
}

bool SDatabase::IsKnownDriver(const QString& name) {
  return !QtDriverFor(name.trimmed().toUpper()).isEmpty();
}

void SDatabase::SetDriverName(const QString& name) {
  const QString upper = name.trimmed().toUpper();
  if (upper == driver_name_) return;
  Close();
  if (QSqlDatabase::contains(connection_name_)) QSqlDatabase::removeDatabase(connection_name_);
  driver_name_ = upper;
}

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

QString SDatabase::Describe() const {
  if (IsSqlite())
    return QStringLiteral("No se pudo conectar con la base de datos SQLITE \"%1\"")
        .arg(params_.Database);
  QString where = params_.Dsn.isEmpty() ? params_.Server : QStringLiteral("DSN ") + params_.Dsn;
  if (params_.Port > 0 && params_.Dsn.isEmpty()) where += u':' + QString::number(params_.Port);
  return QStringLiteral(
             "No se pudo conectar con la base de datos %1 \"%2\" en %3 como el usuario \"%4\"")
      .arg(driver_name_, params_.Database, where, params_.UserName);
}

QString SDatabase::OdbcConnectionString() const {
  QString s;
  if (!params_.Dsn.isEmpty()) {
    s = QStringLiteral("DSN=") + OdbcValue(params_.Dsn) + u';';
    if (driver_name_ == QLatin1String("MSSQL") && !params_.Database.isEmpty())
      s += QStringLiteral("DATABASE=") + OdbcValue(params_.Database) + u';';
    return s;
  }
  const QString driver = params_.OdbcDriver.isEmpty() && driver_name_ == QLatin1String("MSSQL")
                             ? QStringLiteral("FreeTDS")
                             : params_.OdbcDriver;
  s = QStringLiteral("DRIVER=") + OdbcValue(driver) + u';';
  if (driver_name_ == QLatin1String("MSSQL")) {
    s += QStringLiteral("SERVER=") + OdbcValue(params_.Server) + u';';
    if (params_.Port > 0) s += QStringLiteral("PORT=%1;").arg(params_.Port);
    if (!params_.Database.isEmpty())
      s += QStringLiteral("DATABASE=") + OdbcValue(params_.Database) + u';';
  } else {
    // Oracle's driver takes an easy-connect name: server[:port]/service.
    QString dbq = params_.Server;
    if (params_.Port > 0) dbq += u':' + QString::number(params_.Port);
    if (!params_.Database.isEmpty()) dbq += u'/' + params_.Database;
    s += QStringLiteral("DBQ=") + OdbcValue(dbq) + u';';
  }
  return s;
}

void SDatabase::Configure(QSqlDatabase& db) const {
  if (IsSqlite()) {
    db.setDatabaseName(params_.Database);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(params_.BusyTimeoutMs));
    return;
  }
  if (IsPostgres()) {
    db.setHostName(params_.Server);
    if (params_.Port > 0) db.setPort(params_.Port);
    db.setDatabaseName(params_.Database);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(params_.ConnectTimeoutSec));
  } else {
    db.setDatabaseName(OdbcConnectionString());
    db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(params_.ConnectTimeoutSec));
  }
  db.setUserName(params_.UserName);
  db.setPassword(params_.Password);
}

void SDatabase::Open() {
  if (Connected()) return;
  const QString qtDriver = QtDriverFor(driver_name_);
  if (qtDriver.isEmpty())
    throw rtl::EDatabaseError(
        QStringLiteral("Controlador de base de datos desconocido: \"%1\"").arg(driver_name_));
  if (IsSqlite() && params_.Database.isEmpty())
    throw rtl::EDatabaseError(QStringLiteral("No se indicó el archivo de la base de datos SQLITE"));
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
  Configure(db);
  const bool ok = db.open();
  // The driver has what it needs; the password stays nowhere else.
  db.setPassword(QString());
  // What was being reached comes first, then what the server or the driver said.
  if (!ok)
    throw rtl::EDatabaseError(
        Scrub(Describe() + QStringLiteral(": ") + DriverMessage(db.lastError())));
  in_transaction_ = false;
  ++generation_;
  if (IsSqlite()) {
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
      RaiseError(pragma.lastError(), QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!sql::RegisterSqliteFunctions(db))
      throw rtl::EDatabaseError(
          QStringLiteral("No se pudieron registrar las funciones SQL de la conexión SQLITE"));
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
  if (paraEscribir && IsSqlite()) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
      RaiseError(q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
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
  if (!db.commit()) RaiseError(db.lastError(), QStringLiteral("COMMIT"));
  in_transaction_ = false;
}

void SDatabase::Rollback() {
  if (!in_transaction_ || !Connected())
    throw rtl::EDatabaseError(QStringLiteral("No hay una transacción activa"));
  QSqlDatabase db = Handle();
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

QString SDatabase::Scrub(const QString& text) const {
  // Drivers do not echo passwords; should one ever do, it stops here. Very short
  // passwords would blot out ordinary letters and are left to that rule.
  if (params_.Password.size() < 3 || !text.contains(params_.Password)) return text;
  QString s = text;
  s.replace(params_.Password, QStringLiteral("********"));
  return s;
}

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
  throw rtl::EDatabaseError(Scrub(message));
}

void SDatabase::Attach(SQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end())
    queries_.push_back(query);
}

void SDatabase::Detach(SQuery* query) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}
