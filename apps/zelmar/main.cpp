// zelmar: the host launcher. Loads the payroll accounting plug-in by path, hands it the
// session's parameters, embeds its window and unloads it when the window is closed. The
// password comes from ZELMAR_PASSWORD or a prompt without echo, never from the command
// line, and is handed to the plug-in only.
#include "MainWindow.h"
#include "PluginModule.h"
#include "host/core/Application.h"
#include "host/core/SessionPassword.h"
#include "host/widgets/Idioma.h"

#include <QApplication>
#include <QCommandLineParser>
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zelmar"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zelmar"));
  QApplication::setOrganizationName(QStringLiteral("Zelmar"));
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
  cli.setApplicationDescription(
      QStringLiteral("Lanzador de Zelmar: carga el módulo ZNmDelvo y muestra su ventana.\n"
                     "La contraseña se toma de ZELMAR_PASSWORD o se pide sin eco."));
  cli.addHelpOption();
  const QCommandLineOption plugin(
      QStringLiteral("module"), QStringLiteral("Ruta del módulo (por omisión, junto al lanzador)."),
      QStringLiteral("ruta"));
  const QCommandLineOption protocolo(
      QStringLiteral("protocol"), QStringLiteral("Protocolo de conexión: SQLITE, PG, MSSQL, ORA."),
      QStringLiteral("protocolo"), QStringLiteral("SQLITE"));
  const QCommandLineOption alias(QStringLiteral("alias"),
                                 QStringLiteral("Alias de la conexión (con SQLITE, el archivo)."),
                                 QStringLiteral("alias"));
  const QCommandLineOption servidor(QStringLiteral("server"), QStringLiteral("Servidor."),
                                    QStringLiteral("servidor"));
  const QCommandLineOption usuario(QStringLiteral("user"), QStringLiteral("Usuario."),
                                   QStringLiteral("usuario"));
  const QCommandLineOption empresa(QStringLiteral("company"),
                                   QStringLiteral("Código de la empresa actual."),
                                   QStringLiteral("codigo"), QStringLiteral("1"));
  const QCommandLineOption extra(
      QStringLiteral("params"), QStringLiteral("Parámetros adicionales."), QStringLiteral("texto"));
  const QCommandLineOption version(
      QStringLiteral("client-version"),
      QStringLiteral("Versión y fecha del cliente: versión;fecha."),
      QStringLiteral("version;fecha"),
      QStringLiteral("1.0.0;") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  const QCommandLineOption salir(QStringLiteral("quit-after"),
                                 QStringLiteral("Cierra la ventana tras tantos milisegundos."),
                                 QStringLiteral("ms"));
  cli.addOptions({plugin, protocolo, alias, servidor, usuario, empresa, extra, version, salir});
  cli.process(app);

  bool numero = false;
  const long long codigoEmpresa = cli.value(empresa).toLongLong(&numero);
  if (!numero)
    return Fallar(
        QStringLiteral("El código de empresa debe ser un número: %1").arg(cli.value(empresa)));

  QString clave = qEnvironmentVariable("ZELMAR_PASSWORD");
  if (!qEnvironmentVariableIsSet("ZELMAR_PASSWORD") &&
      cli.value(protocolo).compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) != 0) {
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
  MainWindow ventana(modulo);

  const std::u16string p2 = U16(cli.value(protocolo)), p3 = U16(cli.value(alias)),
                       p4 = U16(cli.value(servidor)), p5 = U16(cli.value(usuario)), p6 = U16(clave),
                       p7 = U16(cli.value(empresa)), p8 = U16(cli.value(extra)),
                       p9 = U16(cli.value(version));
  clave.fill(QLatin1Char(' '));
  const std::uint32_t handle = modulo.ZOpLoadDllW(0, p2.c_str(), p3.c_str(), p4.c_str(), p5.c_str(),
                                                  p6.c_str(), p7.c_str(), p8.c_str(), p9.c_str());
  if (handle == 0 || !ventana.Embed(handle)) {
    // The plug-in showed why; let it be read before leaving.
    if (PantallaVisible()) app.exec();
    modulo.ZOpUnLoadDll();
    return Fallar(QStringLiteral("El módulo %1 no entregó su ventana").arg(ruta));
  }
  ventana.show();

  if (cli.isSet(salir)) {
    QTimer::singleShot(cli.value(salir).toInt(), &ventana, &QWidget::close);
  }
  const int rc = app.exec();
  ventana.Unload();
  // A frame closed during a run got its unload refused (the run was still on the stack);
  // the run is over now: this one releases what it kept, and does nothing otherwise.
  modulo.ZOpUnLoadDll();
  return rc;
}
