// The host launcher as a user starts it: a process, its exit code and what it prints, and
// under a virtual X display the embedded window on screen.
#include "demodb/DemoDb.h"
#include "platform/ui/Gauge.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace {

QString Bin(const char* name) {
  return QStringLiteral(ZNM_BINARY_DIR "/bin/") + QLatin1String(name);
}

struct Salida {
  int codigo = -1;
  QString texto;  // standard output and error together
};

Salida Ejecutar(const QString& programa, const QStringList& args, const QProcessEnvironment& env,
                int msMaximo = 60000) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  Salida s;
  if (!p.waitForStarted(10000)) return s;
  if (!p.waitForFinished(msMaximo)) {
    p.kill();
    p.waitForFinished();
    return s;
  }
  s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  s.texto = QString::fromLocal8Bit(p.readAll());
  return s;
}

// The children inherit this program's environment, with the leak checker of a sanitizer
// build told about the system libraries' own leaks (libdbus under X) even when the test
// runs outside `make sanitize`.
QProcessEnvironment Heredado() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
  if (!lsan.contains(QLatin1String("suppressions="))) {
    if (!lsan.isEmpty()) lsan += QLatin1Char(':');
    lsan += QStringLiteral("suppressions=" ZNM_SOURCE_DIR "/tests/lsan.supp");
    env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
  }
  return env;
}

QProcessEnvironment Offscreen() {
  QProcessEnvironment env = Heredado();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

TEST(Zelmar, MissingModuleOrExportIsNamed) {
  const Salida falta = Ejecutar(
      Bin("zelmar"), {QStringLiteral("--module"), QStringLiteral("/no/hay/libX.so")}, Offscreen());
  EXPECT_EQ(falta.codigo, 2);
  EXPECT_TRUE(falta.texto.contains(QStringLiteral("No se encontró el módulo /no/hay/libX.so")))
      << falta.texto.toStdString();

  // A library that is not the plug-in: the first export it lacks is named.
  QString libc;
  for (const char* c : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"})
    if (QFileInfo::exists(QLatin1String(c))) libc = QLatin1String(c);
  if (!libc.isEmpty()) {
    const Salida s = Ejecutar(Bin("zelmar"), {QStringLiteral("--module"), libc}, Offscreen());
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(
        s.texto.contains(QStringLiteral("El módulo %1 no tiene la función ZOpLoadDllW").arg(libc)))
        << s.texto.toStdString();
  }
}

TEST(Zelmar, PasswordIsNeverTakenFromTheCommandLine) {
  for (const char* arg : {"--password=x", "--password"}) {
    const Salida s =
        Ejecutar(Bin("zelmar"), {QLatin1String(arg), QStringLiteral("x")}, Offscreen());
    EXPECT_EQ(s.codigo, 2) << arg;
    EXPECT_TRUE(s.texto.contains(QStringLiteral("ZELMAR_PASSWORD"))) << s.texto.toStdString();
  }
}

// Help and version need no display at all; a negative delay is refused before any window.
TEST(Zelmar, HelpVersionAndOptionsWithoutADisplay) {
  QProcessEnvironment sinPantalla = Heredado();
  sinPantalla.remove(QStringLiteral("DISPLAY"));
  sinPantalla.remove(QStringLiteral("WAYLAND_DISPLAY"));
  sinPantalla.remove(QStringLiteral("QT_QPA_PLATFORM"));
  const Salida ayuda = Ejecutar(Bin("zelmar"), {QStringLiteral("--help")}, sinPantalla);
  EXPECT_EQ(ayuda.codigo, 0) << ayuda.texto.toStdString();
  EXPECT_TRUE(ayuda.texto.contains(QStringLiteral("--quit-after"))) << ayuda.texto.toStdString();
  const Salida version = Ejecutar(Bin("zelmar"), {QStringLiteral("--version")}, sinPantalla);
  EXPECT_EQ(version.codigo, 0);
  EXPECT_TRUE(version.texto.startsWith(QStringLiteral("zelmar 1."))) << version.texto.toStdString();
  for (const char* malo : {"-5", "x"}) {
    const Salida s =
        Ejecutar(Bin("zelmar"), {QStringLiteral("--quit-after"), QLatin1String(malo)}, Offscreen());
    EXPECT_EQ(s.codigo, 2) << malo;
    EXPECT_TRUE(s.texto.contains(QStringLiteral("zelmar: --quit-after: ")))
        << s.texto.toStdString();
  }
}

TEST(Zelmar, ADatabaseThatIsNotThereStopsTheLoad) {
  const Salida s =
      Ejecutar(Bin("zelmar"), {QStringLiteral("--alias"), QStringLiteral("/no/existe/zelmar.db")},
               Offscreen());
  // Said once, in the suite's words; nothing started.
  EXPECT_EQ(s.codigo, 4);
  EXPECT_EQ(s.texto.count(QStringLiteral("No existe la base de datos /no/existe/zelmar.db")), 1)
      << s.texto.toStdString();
  EXPECT_FALSE(s.texto.contains(QStringLiteral("no entregó su ventana"))) << s.texto.toStdString();
}

// Without a display, or with one that does not answer, the launcher says so in Spanish and
// leaves with 4, instead of Qt's English abort.
TEST(Zelmar, WithoutADisplayItSaysSoAndLeaves) {
  QProcessEnvironment sinPantalla = Heredado();
  sinPantalla.remove(QStringLiteral("DISPLAY"));
  sinPantalla.remove(QStringLiteral("WAYLAND_DISPLAY"));
  sinPantalla.remove(QStringLiteral("QT_QPA_PLATFORM"));
  QProcessEnvironment muda = sinPantalla;
  muda.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));  // no server there
  for (const QProcessEnvironment& env : {sinPantalla, muda}) {
    const Salida s = Ejecutar(Bin("zelmar"), {}, env);
    EXPECT_EQ(s.codigo, 4) << s.texto.toStdString();
    EXPECT_EQ(s.texto,
              QStringLiteral("zelmar: no hay pantalla para la ventana del módulo (defina DISPLAY o "
                             "WAYLAND_DISPLAY); znmdelvo exporta sin pantalla\n"));
  }
}

TEST(Zelmar, LoadsEmbedsAndUnloadsOffscreen) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("zelmar-offscreen"));
  const QString db = QDir(dir).filePath(QStringLiteral("demo.db"));
  demodb::CreateDemoDatabaseFile(db);
  QProcessEnvironment env = Offscreen();
  env.insert(QStringLiteral("ZELMAR_PASSWORD"), QStringLiteral("clave-de-prueba-7731"));
  const Salida s =
      Ejecutar(Bin("zelmar"),
               {QStringLiteral("--alias"), db, QStringLiteral("--company"), QStringLiteral("1"),
                QStringLiteral("--quit-after"), QStringLiteral("1500")},
               env);
  EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
  EXPECT_FALSE(s.texto.contains(QStringLiteral("clave-de-prueba-7731")));
}

// What the pictures of the process form, the progress windows, the outcome and the report
// show that pixels can tell: the grid during the run is the grid before it (no error text
// came into its cells), the percentage reads on the bar, the window after the last type has
// its bar full, the report's first page has its summary.
void RevisarCapturas(const QString& carpeta) {
  const QImage antes(carpeta + QStringLiteral("/grid-antes.png"));
  const QImage durante(carpeta + QStringLiteral("/grid-durante.png"));
  ASSERT_FALSE(antes.isNull());
  ASSERT_FALSE(durante.isNull());
  EXPECT_EQ(antes.convertToFormat(QImage::Format_RGB32),
            durante.convertToFormat(QImage::Format_RGB32))
      << "the grid changed during the run";

  const QImage barra(carpeta + QStringLiteral("/barra.png"));
  ASSERT_FALSE(barra.isNull());
  const QColor fondo = barra.pixelColor(1, barra.height() / 2);  // the filled part's colour
  EXPECT_NE(fondo, QColor(Qt::white));
  double contraste = 1;
  for (int y = 0; y < barra.height(); ++y)
    for (int x = 0; x < barra.width() * 55 / 100; ++x)
      contraste = std::max(contraste, ui::TGauge::ContrastRatio(barra.pixelColor(x, y), fondo));
  EXPECT_GE(contraste, 4.5) << "the percentage does not read on " << fondo.name().toStdString();
  EXPECT_FALSE(QImage(carpeta + QStringLiteral("/progreso.png")).isNull());
  // After the last type the window stays up with the bar full while the files are checked
  // and saved; the outcome box is drawn.
  const QImage cierre(carpeta + QStringLiteral("/cierre.png"));
  ASSERT_FALSE(cierre.isNull());
  EXPECT_NE(cierre.pixelColor(480, 137), QColor(Qt::white)) << "the closing bar is not full";
  EXPECT_FALSE(QImage(carpeta + QStringLiteral("/resultado.png")).isNull());
  EXPECT_FALSE(QImage(carpeta + QStringLiteral("/ventana.png")).isNull());

  // The summary band sits under the page header (10 mm margin + 25 mm header), at 110 dpi.
  const QImage pagina(carpeta + QStringLiteral("/reporte.png"));
  ASSERT_FALSE(pagina.isNull());
  int tinta = 0;
  const int desde = qRound(36 / 25.4 * 110), hasta = qRound(60 / 25.4 * 110);
  for (int y = desde; y < hasta; ++y)
    for (int x = 0; x < pagina.width(); ++x) tinta += qGray(pagina.pixel(x, y)) < 100;
  EXPECT_GT(tinta, 500) << "no summary under the report's header";
}

// The smoke test proper: under Xvfb, a screenshot of the whole screen with the embedded
// window, kept in the build tree as an artefact; then, on the same display, the pictures
// of the process form, the progress window mid-run and the error report.
TEST(Zelmar, SmokeUnderXvfbWithScreenshot) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
  if (xvfb.isEmpty() || import.isEmpty()) GTEST_SKIP() << "xvfb-run or import not installed";

  const QString dir = testsupport::ScratchDir(QStringLiteral("zelmar-xvfb"));
  const QString db = QDir(dir).filePath(QStringLiteral("demo.db"));
  demodb::CreateDemoDatabaseFile(db);
  // The pictures and the exports behind them stay in the test's own folder.
  const QString png = QDir(dir).filePath(QStringLiteral("zelmar-smoke.png"));

  QProcessEnvironment env = Heredado();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("ZELMAR_PASSWORD"), QStringLiteral("clave-de-prueba-7731"));
  const QString capturas = QDir(dir).filePath(QStringLiteral("capturas"));
  QDir().mkpath(capturas);
  const QString guion = QStringLiteral(
      "\"$1\" --alias \"$2\" --company 1 --quit-after 8000 & p=$!; sleep 4; "
      "import -window root \"$3\"; wait $p || exit $?; \"$4\" \"$5\"");
  const Salida s =
      Ejecutar(xvfb,
               {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                QStringLiteral("sh"), QStringLiteral("-c"), guion, QStringLiteral("sh"),
                Bin("zelmar"), db, png, Bin("znm_capturas"), capturas},
               env, 180000);
  EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
  EXPECT_FALSE(s.texto.contains(QStringLiteral("clave-de-prueba-7731")));
  QImage shot(png);
  ASSERT_FALSE(shot.isNull()) << "no screenshot at " << png.toStdString();
  // The window is on screen: far more than the flat background of an empty display.
  QSet<QRgb> colores;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) colores.insert(shot.pixel(x, y));
  EXPECT_GT(colores.size(), 8) << "screenshot looks empty: " << png.toStdString();
  RevisarCapturas(capturas);
}

}  // namespace
