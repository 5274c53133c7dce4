// The backends reached through unixODBC: SQL Server ("MSSQL", FreeTDS by default),
// Oracle ("ORA", a driver or data source always named) and any other ODBC database
// ("ODBC"), whose server the connection learns from the driver after connecting.
#include "platform/data/sql/DialectBackends.h"
#include "platform/data/sql/OdbcCatalog.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/rtl/Exception.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace sql {

namespace {

QString Braced(const QString& v) {
  QString quoted = v;
  quoted.replace(u'}', QLatin1String("}}"));
  return u'{' + quoted + u'}';
}

// A value of an ODBC connection string, braced when it holds a separator.
QString OdbcValue(const QString& v) {
  if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed())
    return Braced(v);
  return v;
}

Server ServerFromDbmsName(const QString& name) {
  const QString n = name.toLower();
  if (n.contains(QLatin1String("mariadb")) || n.contains(QLatin1String("mysql")))
    return Server::MariaDb;
  if (n.contains(QLatin1String("postgres"))) return Server::Postgres;
  if (n.contains(QLatin1String("sqlite"))) return Server::Sqlite;
  if (n.contains(QLatin1String("sql server"))) return Server::SqlServer;
  if (n.contains(QLatin1String("oracle"))) return Server::Oracle;
  return Server::Unknown;
}

class OdbcDialect final : public Dialect {
 public:
  explicit OdbcDialect(OdbcFlavour flavour) : flavour_(flavour) {
    if (flavour == OdbcFlavour::SqlServer) server_ = Server::SqlServer;
    if (flavour == OdbcFlavour::Oracle) server_ = Server::Oracle;
  }

  QString DriverName() const override {
    switch (flavour_) {
      case OdbcFlavour::SqlServer:
        return QString::fromLatin1(kDriverSqlServer);
      case OdbcFlavour::Oracle:
        return QString::fromLatin1(kDriverOracle);
      case OdbcFlavour::Generic:
        break;
    }
    return QString::fromLatin1(kDriverOdbc);
  }
  Engine EngineKind() const override { return Engine::Odbc; }
  QString QtDriver() const override { return QStringLiteral("QODBC"); }
  Server ServerKind() const override { return server_; }

  // unixODBC given a driver or data source it does not know takes whichever it finds
  // first, or aborts inside its loader when there is none: both are refused here.
  void CheckParams(const SConnectionParams& p) const override {
    if (!p.Dsn.isEmpty()) {
      if (!OdbcDataSourceDefined(p.Dsn))
        throw rtl::EDatabaseError(
            QStringLiteral("El origen de datos ODBC \"%1\" no está definido (odbc.ini)")
                .arg(p.Dsn));
      return;
    }
    const QString driver = DriverOf(p);
    if (driver.isEmpty())
      throw rtl::EDatabaseError(
          QStringLiteral("%1 necesita un controlador ODBC registrado (--odbc-driver, clave "
                         "OdbcDriver) o un origen de datos (--dsn, clave Dsn)")
              .arg(DriverName()));
    if (!OdbcDriverInstalled(driver))
      throw rtl::EDatabaseError(
          QStringLiteral("El controlador ODBC \"%1\" no está registrado (odbcinst.ini)")
              .arg(driver));
  }

  QString OdbcConnectionString(const SConnectionParams& p) const override {
    QString s;
    if (!p.Dsn.isEmpty()) {
      s = QStringLiteral("DSN=") + OdbcValue(p.Dsn) + u';';
      if (flavour_ != OdbcFlavour::Oracle && !p.Database.isEmpty())
        s += QStringLiteral("DATABASE=") + OdbcValue(p.Database) + u';';
      return s;
    }
    s = QStringLiteral("DRIVER=") + OdbcValue(DriverOf(p)) + u';';
    if (flavour_ == OdbcFlavour::Oracle) {
      // Oracle's driver takes an easy-connect name: server[:port]/service.
      QString dbq = p.Server;
      if (p.Port > 0) dbq += u':' + QString::number(p.Port);
      if (!p.Database.isEmpty()) dbq += u'/' + p.Database;
      return s + QStringLiteral("DBQ=") + OdbcValue(dbq) + u';';
    }
    if (!p.Server.isEmpty()) s += QStringLiteral("SERVER=") + OdbcValue(p.Server) + u';';
    if (p.Port > 0) s += QStringLiteral("PORT=%1;").arg(p.Port);
    if (!p.Database.isEmpty()) s += QStringLiteral("DATABASE=") + OdbcValue(p.Database) + u';';
    return s;
  }

  void Configure(QSqlDatabase& db, const SConnectionParams& p) const override {
    QString connection = OdbcConnectionString(p);
    // Qt puts "DSN=" before a name that holds neither DRIVER= nor SERVER=.
    if (!p.Dsn.isEmpty()) connection.remove(0, 4);
    // Qt would append user and password unbraced: a ";" or "}" in a password would end
    // it and start another attribute. They go braced, to the driver only.
    if (!p.UserName.isEmpty()) connection += QStringLiteral("UID=") + OdbcValue(p.UserName) + u';';
    if (!p.Password.isEmpty()) connection += QStringLiteral("PWD=") + Braced(p.Password) + u';';
    // Qt's length of the string counts its terminator too: after a last ";" MariaDB's
    // driver would read an attribute of one NUL.
    connection.chop(1);
    db.setDatabaseName(connection);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(p.ConnectTimeoutSec));
  }

  void ForgetPassword(QSqlDatabase& db, const SConnectionParams& p) const override {
    Dialect::ForgetPassword(db, p);
    QString connection = OdbcConnectionString(p);
    if (!p.Dsn.isEmpty()) connection.remove(0, 4);
    db.setDatabaseName(connection);
  }

  void AfterOpen(QSqlDatabase& db) override {
    if (flavour_ == OdbcFlavour::Generic) server_ = OdbcServerOf(db);
    // The suite's statements are standard SQL: "||" joins texts, "MAX (" is a call.
    if (server_ == Server::MariaDb)
      Run(db, QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',ANSI')"));
    textMarker_ = QStringLiteral("?");
    if (TextArrivesWithTerminator(db)) textMarker_ = MarkerWithoutTerminator();
  }

  DateBinding Dates() const override {
    // SQLite holds date-times as ISO text, whoever reaches it.
    return server_ == Server::Sqlite ? DateBinding::IsoText : DateBinding::QtDateTime;
  }
  QString TextMarker() const override { return textMarker_; }

  // SQL Server's reads lock as they go and Oracle's read transaction would refuse the
  // writes a run may make on the same session: those read without one.
  bool ReadsInTransaction() const override {
    return server_ == Server::Postgres || server_ == Server::MariaDb || server_ == Server::Sqlite;
  }
  QStringList ReadTransactionSettings() const override {
    if (server_ == Server::Postgres)
      return {QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")};
    return {};
  }
  bool FailedStatementEndsTransaction() const override { return server_ == Server::Postgres; }

  QString Savepoint(const QString& name) const override {
    return server_ == Server::SqlServer ? QStringLiteral("SAVE TRANSACTION ") + name
                                        : Dialect::Savepoint(name);
  }
  QString RollbackToSavepoint(const QString& name) const override {
    return server_ == Server::SqlServer ? QStringLiteral("ROLLBACK TRANSACTION ") + name
                                        : Dialect::RollbackToSavepoint(name);
  }
  QString ReleaseSavepoint(const QString& name) const override {
    return server_ == Server::SqlServer ? QString() : Dialect::ReleaseSavepoint(name);
  }

  QStringList SessionSettings() const override {
    if (flavour_ == OdbcFlavour::SqlServer)
      return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (flavour_ == OdbcFlavour::Oracle)
      return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    return {};
  }
  QString AppendLine(const QString& column, const QString& param) const override {
    if (server_ == Server::SqlServer)
      return QStringLiteral(" %1 = CAST(%1 AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + %2 ")
          .arg(column, param);
    // SQLite's own function; the suite's CHR is registered only on native connections.
    if (server_ == Server::Sqlite)
      return QStringLiteral(" %1 = %1 || char(13, 10) || %2 ").arg(column, param);
    return Dialect::AppendLine(column, param);
  }
  bool WritesLogRowNumber() const override { return flavour_ == OdbcFlavour::Oracle; }
  QString NoLockHint() const override {
    return server_ == Server::SqlServer ? QStringLiteral("WITH (NOLOCK)") : QString();
  }
  QString LockCounterTable(const QString& table) const override {
    if (server_ == Server::Postgres || server_ == Server::Oracle)
      return Dialect::LockCounterTable(table);
    // InnoDB's locking reads of a missing counter row take gap locks that do not exclude
    // each other, and the two inserts then deadlock: the drawers wait on a named lock.
    if (server_ == Server::MariaDb)
      return QStringLiteral("SELECT GET_LOCK(CONCAT(DATABASE(), '.%1'), 60)").arg(table);
    // SQLite's file takes its write lock at the first write: one that changes nothing,
    // before the read, so that the drawers do not both read and then wait on each other.
    if (server_ == Server::Sqlite)
      return QStringLiteral("UPDATE %1 SET RMT_MAXI = RMT_MAXI WHERE 1 = 0").arg(table);
    // SQL Server holds the counter through its read; an unknown server gets no statement
    // it may not know.
    return QString();
  }
  QString UnlockCounterTable(const QString& table) const override {
    return server_ == Server::MariaDb
               ? QStringLiteral("DO RELEASE_LOCK(CONCAT(DATABASE(), '.%1'))").arg(table)
               : QString();
  }
  QString CounterReadHint() const override {
    return server_ == Server::SqlServer ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) ") : QString();
  }
  QString CounterReadSuffix() const override {
    // InnoDB's locking read holds the row, or the gap where it would go.
    return server_ == Server::MariaDb ? QStringLiteral(" FOR UPDATE") : QString();
  }

 private:
  QString DriverOf(const SConnectionParams& p) const {
    if (p.OdbcDriver.isEmpty() && flavour_ == OdbcFlavour::SqlServer)
      return QStringLiteral("FreeTDS");
    return p.OdbcDriver;
  }

  static void Run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery q(db);
    if (!q.exec(statement))
      throw rtl::EDatabaseError(q.lastError().text() + QStringLiteral("\nSQL: ") + statement);
  }

  // Qt's ODBC driver gives the length of a bound text counting its terminator; drivers
  // that honour the length (MariaDB's) then compare "510575\0" with "510575". Asked of
  // the server once per connection, with the comparison the suite's statements make.
  bool TextArrivesWithTerminator(QSqlDatabase& db) const {
    QSqlQuery q(db);
    QString probe = QStringLiteral("SELECT CASE WHEN ? = 'ab' THEN 1 ELSE 0 END");
    if (server_ == Server::Oracle) probe += QStringLiteral(" FROM DUAL");
    if (!q.prepare(probe)) return false;
    q.addBindValue(QStringLiteral("ab"));
    if (!q.exec() || !q.next()) return false;
    return q.value(0).toInt() == 0;
  }

  // The bound text without its last character (the terminator), in the server's words;
  // the marker takes the value twice.
  QString MarkerWithoutTerminator() const {
    switch (server_) {
      case Server::SqlServer:
        return QStringLiteral("SUBSTRING(?, 1, DATALENGTH(?) / 2 - 1)");
      case Server::Oracle:
        return QStringLiteral("SUBSTR(?, 1, LENGTH(?) - 1)");
      case Server::Sqlite:
        return QStringLiteral("substr(?, 1, length(?) - 1)");
      default:
        return QStringLiteral("SUBSTRING(? FROM 1 FOR CHAR_LENGTH(?) - 1)");
    }
  }

  OdbcFlavour flavour_;
  Server server_ = Server::Unknown;
  QString textMarker_ = QStringLiteral("?");
};

}  // namespace

std::unique_ptr<Dialect> MakeOdbcDialect(OdbcFlavour flavour) {
  return std::make_unique<OdbcDialect>(flavour);
}

QString TextMarkerOf(QSqlDatabase& db) {
  if (EngineOf(db) != Engine::Odbc) return QStringLiteral("?");
  OdbcDialect dialect(OdbcFlavour::Generic);
  dialect.AfterOpen(db);
  return dialect.TextMarker();
}

Server OdbcServerOf(const QSqlDatabase& db) {
  if (!db.driver()) return Server::Unknown;
  const QVariant h = db.driver()->handle();
  // Qt gives the connection handle as a void pointer (SQLHANDLE's own type).
  if (!h.isValid() ||
      (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0))
    return Server::Unknown;
  SQLHDBC hdbc = *static_cast<const SQLHANDLE*>(h.constData());
  if (!hdbc) return Server::Unknown;
  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length)))
    return Server::Unknown;
  return ServerFromDbmsName(QString::fromUtf8(reinterpret_cast<const char*>(name)));
}

}  // namespace sql
