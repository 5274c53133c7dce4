// The window's connection through ODBC: the session gives server, alias and user, the
// installation settings (Textos.ini, section [Conexion]) the ODBC driver or data source.
#include "host/core/SDCOMConnection.h"
#include "host/core/SessionGlobals.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/InstallRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class ConnectionSettings : public ::testing::Test {
 protected:
  void TearDown() override {
    host::ResetSessionGlobals();
    QFile::remove(rtl::InstallationSettingsFile());
  }
  static void WriteSettings(const QByteArray& section) {
    const QString path = rtl::InstallationSettingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(section);
  }
};

// Each refusal names what the settings gave: so the keys reached the connection.
TEST_F(ConnectionSettings, TheInstallationNamesTheOdbcDriverOrDataSource) {
  struct Caso {
    const char* protocol;
    const char* settings;
    const char* message;
  };
  const Caso casos[] = {
      {"SQLSERVER", "[Conexion]\r\nDsn=nomina_dsn\r\n",
       "El origen de datos ODBC \"nomina_dsn\" no está definido"},
      {"ORACLE", "[Conexion]\r\nOdbcDriver=Oracle 19 ODBC driver\r\n",
       "El controlador ODBC \"Oracle 19 ODBC driver\" no está registrado"},
      {"ORACLE", "[Otra]\r\nOdbcDriver=Oracle 19 ODBC driver\r\n",
       "ORA necesita un controlador ODBC registrado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    host::gStProtocolo = QString::fromLatin1(c.protocol);
    host::gStAliasCnx = QStringLiteral("NOMINA");
    host::gStParSrv = QStringLiteral("127.0.0.1:1");
    host::gStParUsu = QStringLiteral("zelmar");
    SDCOMConnection cnx;
    try {
      cnx.Open();
      ADD_FAILURE() << "connected";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.what();
    }
  }
}

}  // namespace
