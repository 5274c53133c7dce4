// zelmar: the host launcher. Loads the payroll accounting plug-in by path, hands it the
// session's parameters, embeds its window and unloads it when the window is closed. The
// password comes from ZELMAR_PASSWORD or a prompt without echo, never from the command
// line, and is handed to the plug-in only.
#include "MainWindow.h"
#include "PluginModule.h"
#include "host/core/Application.h"
#include "host/core/SessionPassword.h"
#include "host/widgets/Idioma.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Memory.h"
#include "platform/rtl/SystemUser.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A message nobody would see on an offscreen display goes to the standard error only.
bool PantallaVisible() {
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

int Fallar(const QString& mensaje) {
  std::fprintf(stderr, "zelmar: %s\n", mensaje.toLocal8Bit().constData());
  if (PantallaVisible()) QMessageBox::critical(nullptr, QStringLiteral("Zelmar"), mensaje);
  return 2;
}

std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

// The launcher's options, for the parser of a run and for --help without a display.
struct TOpciones {
  QCommandLineOption plugin{QStringLiteral("module"),
                            QStringLiteral("Ruta del módulo (por omisión, junto al lanzador)."),
                            QStringLiteral("ruta")};
  QCommandLineOption protocolo{QStringLiteral("protocol"),
                               QStringLiteral("Protocolo de conexión: SQLITE, PG, MSSQL, ORA."),
                               QStringLiteral("protocolo"), QStringLiteral("SQLITE")};
  QCommandLineOption alias{QStringLiteral("alias"),
                           QStringLiteral("Alias de la conexión (con SQLITE, el archivo)."),
                           QStringLiteral("alias")};
  QCommandLineOption servidor{QStringLiteral("server"), QStringLiteral("Servidor."),
                              QStringLiteral("servidor")};
  QCommandLineOption usuario{QStringLiteral("user"), QStringLiteral("Usuario."),
                             QStringLiteral("usuario")};
  QCommandLineOption sesion{QStringLiteral("session"),
                            QStringLiteral("Número de la sesión de la suite."),
                            QStringLiteral("numero"), QStringLiteral("0")};
  QCommandLineOption empresa{QStringLiteral("company"),
                             QStringLiteral("Código de la empresa actual."),
                             QStringLiteral("codigo"), QStringLiteral("1")};
  QCommandLineOption extra{QStringLiteral("params"), QStringLiteral("Parámetros adicionales."),
                           QStringLiteral("texto")};
  QCommandLineOption version{
      QStringLiteral("client-version"),
      QStringLiteral("Versión y fecha del cliente: versión;fecha."),
      QStringLiteral("version;fecha"),
      QStringLiteral("1.0.0;") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))};
  QCommandLineOption salir{QStringLiteral("quit-after"),
                           QStringLiteral("Cierra la ventana tras tantos milisegundos."),
                           QStringLiteral("ms")};

  void Agregar(QCommandLineParser& cli) const {
    cli.setApplicationDescription(
        QStringLiteral("Lanzador de Zelmar: carga el módulo ZNmDelvo y muestra su ventana.\n"
                       "La contraseña se toma de ZELMAR_PASSWORD o se pide sin eco."));
    cli.addHelpOption();
    cli.addVersionOption();
    cli.addOptions(
        {plugin, protocolo, alias, servidor, usuario, sesion, empresa, extra, version, salir});
  }
};

// --help and --version need no display: they are answered before any window system is
// asked for.
bool SoloTexto(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--help" || a == "-h" || a == "--help-all" || a == "--version" || a == "-v")
      return true;
  }
  return false;
}

// The window needs a display; without one the launcher says so in the suite's words and
// leaves with 4 (nothing started), instead of Qt's English abort.
constexpr int kSinPantalla = 4;
const char* const kMensajeSinPantalla =
    "zelmar: no hay pantalla para la ventana del módulo (defina DISPLAY o WAYLAND_DISPLAY); "
    "znmdelvo exporta sin pantalla\n";

bool HayPantalla() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;  // chosen by the user
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// While the application connects to the display: a display that is named but does not
// answer ends the program with the same words; Qt's own notes about it are not repeated.
void SinPantallaQt(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray category(context.category ? context.category : "");
  if (type == QtFatalMsg) {
    std::fputs(kMensajeSinPantalla, stderr);
    std::_Exit(kSinPantalla);
  }
  if (category.startsWith("qt.qpa")) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void Nombrar() {
  QCoreApplication::setApplicationName(QStringLiteral("zelmar"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ZNM_VERSION));
  QCoreApplication::setOrganizationName(QStringLiteral("Zelmar"));
}

}  // namespace

int main(int argc, char** argv) {
  rtl::UseSystemMemoryForLargeBlocks();
  const TOpciones o;
  if (SoloTexto(argc, argv)) {
    QCoreApplication app(argc, argv);
    Nombrar();
    const std::unique_ptr<QTranslator> traductor = host::CargarTraduccionesQt();
    QCommandLineParser cli;
    o.Agregar(cli);
    cli.process(app);  // prints the help or the version and leaves with 0
    return 0;
  }
  if (!HayPantalla()) {
    std::fputs(kMensajeSinPantalla, stderr);
    return kSinPantalla;
  }
  const QtMessageHandler anterior = qInstallMessageHandler(SinPantallaQt);
  QApplication app(argc, argv);
  qInstallMessageHandler(anterior);
  Nombrar();
  QApplication::setApplicationDisplayName(QStringLiteral("Zelmar"));
  // Qt's own dialogs and buttons in Spanish, like the rest of the suite.
  const std::unique_ptr<QTranslator> traductor = host::CargarTraduccionesQt();

  for (const QString& a : QApplication::arguments()) {
    if (a.startsWith(QLatin1String("--password")) || a.startsWith(QLatin1String("--clave"))) {
      return Fallar(
          QStringLiteral("La contraseña no se da en la línea de órdenes: use "
                         "ZELMAR_PASSWORD o escríbala cuando se pida"));
    }
  }

  QCommandLineParser cli;
  o.Agregar(cli);
  cli.process(app);
  const QCommandLineOption& plugin = o.plugin;
  const QCommandLineOption& protocolo = o.protocolo;
  const QCommandLineOption& alias = o.alias;
  const QCommandLineOption& servidor = o.servidor;
  const QCommandLineOption& usuario = o.usuario;
  const QCommandLineOption& empresa = o.empresa;
  const QCommandLineOption& extra = o.extra;
  const QCommandLineOption& version = o.version;
  const QCommandLineOption& salir = o.salir;

  int msSalir = -1;
  if (cli.isSet(salir)) {
    bool ok = false;
    msSalir = cli.value(salir).toInt(&ok);
    if (!ok || msSalir < 0)
      return Fallar(
          QStringLiteral("--quit-after: debe ser un número de milisegundos, cero o más: %1")
              .arg(cli.value(salir)));
  }
  bool sesionOk = false;
  const int sesion = cli.value(o.sesion).toInt(&sesionOk);
  if (!sesionOk || sesion < 0)
    return Fallar(QStringLiteral("--session: debe ser un número: %1").arg(cli.value(o.sesion)));

  bool numero = false;
  const long long codigoEmpresa = cli.value(empresa).toLongLong(&numero);
  if (!numero)
    return Fallar(
        QStringLiteral("El código de empresa debe ser un número: %1").arg(cli.value(empresa)));

  QString clave = qEnvironmentVariable("ZELMAR_PASSWORD");
  if (!clave.isEmpty()) host::ProtegerMemoriaConSecreto();
  // The embedded database has no password to ask for.
  const std::unique_ptr<sql::Dialect> dialecto =
      sql::MakeDialect(cli.value(protocolo).trimmed().toUpper());
  const bool embebida = dialecto && dialecto->EngineKind() == sql::Engine::Sqlite;
  if (!qEnvironmentVariableIsSet("ZELMAR_PASSWORD") && !embebida) {
    clave = host::ReadPasswordFromTerminal(QStringLiteral("Contraseña: "));
  }

  const QString ruta =
      cli.isSet(plugin)
          ? cli.value(plugin)
          : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libZNmDelvo.so"));
  PluginModule modulo;
  QString error;
  if (!modulo.Open(ruta, error)) return Fallar(error);

  host::Application().SetTag(codigoEmpresa);
  // The user and the session the report names, as the suite hands them to its modules.
  host::Application().SetSesion(cli.isSet(usuario) ? cli.value(usuario) : rtl::UsuarioDelSistema(),
                                sesion);
  MainWindow ventana(modulo);

  const std::u16string p2 = U16(cli.value(protocolo)), p3 = U16(cli.value(alias)),
                       p4 = U16(cli.value(servidor)), p5 = U16(cli.value(usuario)), p6 = U16(clave),
                       p7 = U16(cli.value(empresa)), p8 = U16(cli.value(extra)),
                       p9 = U16(cli.value(version));
  clave.fill(QLatin1Char(' '));
  const std::uint32_t handle = modulo.ZOpLoadDllW(0, p2.c_str(), p3.c_str(), p4.c_str(), p5.c_str(),
                                                  p6.c_str(), p7.c_str(), p8.c_str(), p9.c_str());
  if (handle == 0) {
    // The plug-in said why (a missing database, a failed connection) in its own box: once
    // is enough. Nothing was started.
    if (PantallaVisible()) app.exec();
    modulo.ZOpUnLoadDll();
    return kSinPantalla;
  }
  if (!ventana.Embed(handle)) {
    modulo.ZOpUnLoadDll();
    return Fallar(QStringLiteral("El módulo %1 no entregó su ventana").arg(ruta));
  }
  ventana.show();

  if (msSalir >= 0) QTimer::singleShot(msSalir, &ventana, &QWidget::close);
  const int rc = app.exec();
  ventana.Unload();
  // A frame closed during a run got its unload refused (the run was still on the stack);
  // the run is over now: this one releases what it kept, and does nothing otherwise.
  modulo.ZOpUnLoadDll();
  return rc;
}
