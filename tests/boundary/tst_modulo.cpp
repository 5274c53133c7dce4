// Loading and unloading inside the test program, where the session globals can be read.
#include "boundary/Identidad.h"
#include "boundary/Modulo.h"
#include "demodb/DemoDb.h"
#include "general_library/UGnLibre.h"
#include "generator/DNmDelvo.h"
#include "host/core/Application.h"
#include "host/core/Mensajes.h"
#include "host/core/SessionGlobals.h"
#include "process_form/window/UNmDelvo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

QString DemoDb() {
  static const QString path = [] {
    const QString f =
        testsupport::ScratchDir(QStringLiteral("modulo")) + QStringLiteral("/demo.db");
    demodb::DemoOptions o;
    o.movements = 200;
    demodb::CreateDemoDatabaseFile(f, o);
    return f;
  }();
  return path;
}

boundary::ParametrosCarga Parametros(const QString& extra, const QString& version) {
  boundary::ParametrosCarga p;
  p.protocolo = QStringLiteral("DCOM");
  p.alias = DemoDb();
  p.servidor = QStringLiteral("srv1");
  p.usuario = QStringLiteral("ana");
  p.clave = QStringLiteral("s3creta");
  p.empresa = QStringLiteral("2");
  p.extra = extra;
  p.version = version;
  return p;
}

class ModuloTest : public ::testing::Test {
 protected:
  void SetUp() override { host::ResetSessionGlobals(); }
  void TearDown() override { boundary::Descargar(); }
};

TEST_F(ModuloTest, LoadFillsTheSessionAndMakesTheObjectsInOrder) {
  const std::uint32_t h = boundary::Cargar(
      Parametros(QStringLiteral("x \"AND A = 1\" y"), QStringLiteral("21.0.1.1;23/04/2021")));
  EXPECT_NE(h, 0u);
  EXPECT_EQ(host::gStProtocolo, QStringLiteral("DCOM"));
  EXPECT_EQ(host::gStAliasCnx, DemoDb());
  EXPECT_EQ(host::gStParSrv, QStringLiteral("srv1"));
  EXPECT_EQ(host::gStParUsu, QStringLiteral("ana"));
  // The password reached the connection, which let it go once the session was open.
  EXPECT_TRUE(host::gStParPas.isEmpty());
  EXPECT_EQ(host::gStParEmp, QStringLiteral("2"));
  EXPECT_EQ(host::gStParHpv, QStringLiteral("AND A = 1"));
  ASSERT_TRUE(host::gSlParams);
  ASSERT_EQ(host::gSlParams->Count(), 2);
  EXPECT_EQ((*host::gSlParams)[0], QStringLiteral("x"));
  EXPECT_EQ((*host::gSlParams)[1], QStringLiteral("y"));
  EXPECT_EQ(host::gStServerGUID, QStringLiteral("{5D59D6C8-E153-41E3-A914-351030C2CA12}"));
  EXPECT_EQ(host::gStServerName, QStringLiteral("ZNmDelvo.ZNmDelvoDmr"));
  EXPECT_EQ(host::gStServerGUIDNet, QStringLiteral("{E10C887D-BA4F-48B4-B77C-FFA9354DE272}"));
  EXPECT_EQ(host::gStServerNameNet, QStringLiteral("ZNmDelvoBD.ZNmDelvo"));
  EXPECT_EQ(host::gStPublicKeyToken, QStringLiteral("7c1e5a90d3f4b28e"));
  EXPECT_EQ(host::gStVersionCliente, QStringLiteral("21.0.1.1"));
  EXPECT_EQ(host::gStFechaCliente, QStringLiteral("23/04/2021"));
  EXPECT_EQ(host::gStNombProg, QStringLiteral("ZNmDelvo"));

  ASSERT_NE(boundary::DtmGnLibre(), nullptr);
  EXPECT_EQ(boundary::DtmGnLibre()->parent(), QCoreApplication::instance());
  ASSERT_NE(boundary::FrmNmDelvo(), nullptr);
  EXPECT_EQ(boundary::FrmNmDelvo(), boundary::FrmNmDelvoVentana());
}

// The host and the plug-in each carry a copy of the session globals: the user and session
// the host set in its copy reach the plug-in's through the application object.
TEST_F(ModuloTest, LoadTakesTheHostsUserAndSession) {
  host::Application().SetSesion(QStringLiteral("ana"), 41);
  // What the plug-in's own copy holds before its load: nothing of the host's.
  host::gStCodiUsua.clear();
  host::gInSessionID = 0;
  boundary::Cargar(Parametros(QString(), QString()));
  EXPECT_EQ(host::gStCodiUsua, QStringLiteral("ana"));
  EXPECT_EQ(host::gInSessionID, 41);
  boundary::Descargar();

  // A later login of the host is what the next load takes.
  host::Application().SetSesion(QStringLiteral("luis"), -7);
  host::gStCodiUsua = QStringLiteral("ana");
  boundary::Cargar(Parametros(QString(), QString()));
  EXPECT_EQ(host::gStCodiUsua, QStringLiteral("luis"));
  EXPECT_EQ(host::gInSessionID, -7);
}

TEST_F(ModuloTest, BlankExtraParametersLeaveTheListAlone) {
  const QString blancos[] = {QString(), QStringLiteral("   "), QStringLiteral("\t ")};
  for (const QString& extra : blancos) {
    auto previa = std::make_shared<rtl::StringList>();
    previa->Add(QStringLiteral("anterior"));
    host::gSlParams = previa;
    boundary::Cargar(Parametros(extra, QString()));
    EXPECT_EQ(host::gStParHpv, extra);
    EXPECT_EQ(host::gSlParams, previa);
    EXPECT_TRUE(host::gStVersionCliente.isEmpty());
    EXPECT_TRUE(host::gStFechaCliente.isEmpty());
    boundary::Descargar();
  }
}

TEST_F(ModuloTest, UnloadReleasesEverySetOnce) {
  boundary::Cargar(Parametros(QString(), QString()));
  QPointer<TDtmGnLibre> libre1 = boundary::DtmGnLibre();
  QPointer<TFrmNmDelvo> forma1 = boundary::FrmNmDelvo();
  boundary::Cargar(Parametros(QString(), QString()));
  QPointer<TDtmGnLibre> libre2 = boundary::DtmGnLibre();
  EXPECT_NE(libre1, libre2);
  EXPECT_TRUE(libre1 && forma1);  // the first set stays while the host may show it
  EXPECT_EQ(boundary::JuegosVivos(), 2);
  boundary::LiberarEstado();  // the library's teardown keeps what is still alive
  EXPECT_EQ(boundary::JuegosVivos(), 2);
  EXPECT_EQ(boundary::DtmGnLibre(), libre2);

  boundary::Descargar();
  EXPECT_FALSE(libre1 || forma1 || libre2);
  EXPECT_EQ(boundary::FrmNmDelvo(), nullptr);
  EXPECT_EQ(boundary::FrmNmDelvoVentana(), nullptr);
  boundary::Descargar();
  EXPECT_EQ(boundary::JuegosVivos(), 0);

  // With its bookkeeping freed the module loads as on the first day.
  boundary::LiberarEstado();
  boundary::Descargar();
  EXPECT_EQ(boundary::FrmNmDelvoVentana(), nullptr);
  EXPECT_NE(boundary::Cargar(Parametros(QString(), QString())), 0u);
  EXPECT_EQ(boundary::JuegosVivos(), 1);
}

class Grabadora : public host::IMensajes {
 public:
  void Mostrar(host::TTipoMensaje tipo, const QString& texto) override {
    tipos.push_back(tipo);
    textos << texto;
  }
  std::vector<host::TTipoMensaje> tipos;
  QStringList textos;
};

// The host closes its frame while a run lets messages through: the run stops, nothing is
// released under it, and the next unload releases all.
TEST_F(ModuloTest, UnloadDuringARunStopsItAndReleasesLater) {
  boundary::Cargar(Parametros(QString(), QString()));
  TFrmNmDelvo* forma = boundary::FrmNmDelvo();
  ASSERT_NE(forma, nullptr);
  Grabadora mensajes;
  forma->SetMensajes(&mensajes);
  int documentos = 0;
  boundary::DtmNmDelvo()->OnInicioDocumento = [&](QObject*, const QString&) {
    if (documentos++ == 0) boundary::Descargar();
  };
  forma->EValorPesosDolar->setText(QStringLiteral("4000"));
  forma->BitBtnAcepta->click();
  EXPECT_EQ(documentos, 1);
  ASSERT_EQ(mensajes.tipos.size(), 1u);
  EXPECT_EQ(mensajes.tipos[0], host::TTipoMensaje::Advertencia);
  EXPECT_TRUE(mensajes.textos[0].startsWith(QStringLiteral("Proceso Abortado\r\n")));
  EXPECT_EQ(boundary::JuegosVivos(), 1);

  QPointer<TFrmNmDelvo> sigue = forma;
  boundary::Descargar();
  EXPECT_FALSE(sigue);
  EXPECT_EQ(boundary::JuegosVivos(), 0);
}

TEST_F(ModuloTest, FormDestroyedByTheHostIsNotReleasedAgain) {
  boundary::Cargar(Parametros(QString(), QString()));
  delete boundary::FrmNmDelvo();  // the host's frame went away with the embedded form
  EXPECT_EQ(boundary::FrmNmDelvoVentana(), nullptr);
  boundary::CambiarTamano(100, 100);
  boundary::Descargar();
  EXPECT_EQ(boundary::JuegosVivos(), 0);
}

}  // namespace
