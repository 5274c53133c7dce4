// The plug-in as the host meets it: the built library opened with dlopen and driven
// through its exports only.
#include "boundary/ZNmDelvoApi.h"
#include "demodb/DemoDb.h"
#include "host/widgets/ErrorDisplay.h"
#include "host/widgets/WindowHandle.h"
#include "support/TestEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <string>
#include <thread>

namespace {

namespace api = boundary::api;

QString RutaPlugin() { return QStringLiteral(ZNM_BINARY_DIR "/bin/libZNmDelvo.so"); }

// The library stays open for the whole test program, as a host keeps it.
void* Biblioteca() {
  static void* h = dlopen(RutaPlugin().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  return h;
}

template <class F>
F Export(const char* name) {
  void* h = Biblioteca();
  return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

// One demo database for the whole program: the loads connect to it.
const std::u16string& DemoDb() {
  static const std::u16string path = [] {
    const QString f =
        testsupport::ScratchDir(QStringLiteral("exports")) + QStringLiteral("/demo.db");
    demodb::DemoOptions o;
    o.movements = 200;
    demodb::CreateDemoDatabaseFile(f, o);
    return std::u16string(reinterpret_cast<const char16_t*>(f.utf16()), f.size());
  }();
  return path;
}

QString Texto(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// The error boxes the plug-in has shown since the last call; closes them.
QStringList ErroresMostrados() {
  QStringList out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String(host::kErrorDisplayName) && w->isVisible()) {
      out << static_cast<QMessageBox*>(w)->text();
      w->close();
    }
  }
  QApplication::processEvents();
  return out;
}

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Biblioteca(), nullptr) << dlerror();
    load = Export<api::ZOpLoadDllWFn>("ZOpLoadDllW");
    loadBstr = Export<api::ZOpLoadDllFn>("ZOpLoadDll");
    unload = Export<api::ZOpUnLoadDllFn>("ZOpUnLoadDll");
    alloc = Export<api::AllocWideStringFn>("ZnmAllocWideString");
    release = Export<api::FreeWideStringFn>("ZnmFreeWideString");
    ASSERT_TRUE(load && loadBstr && unload && alloc && release);
    ErroresMostrados();
  }
  void TearDown() override {
    unload();
    ErroresMostrados();
  }

  std::uint32_t Cargar(const char16_t* extra = u"", const char16_t* version = u"21.0;23/04/2021") {
    return load(7, u"DCOM", DemoDb().c_str(), u"srv", u"usuario", u"secreto-1", u"1", extra,
                version);
  }

  api::ZOpLoadDllWFn load = nullptr;
  api::ZOpLoadDllFn loadBstr = nullptr;
  api::ZOpUnLoadDllFn unload = nullptr;
  api::AllocWideStringFn alloc = nullptr;
  api::FreeWideStringFn release = nullptr;
};

TEST_F(ExportsTest, OnlyTheHostsFunctionsAreExported) {
  QProcess nm;
  nm.start(QStringLiteral("nm"),
           {QStringLiteral("-D"), QStringLiteral("--defined-only"), RutaPlugin()});
  ASSERT_TRUE(nm.waitForFinished(30000));
  QSet<QString> exported;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 3) continue;
    const QString name = QString::fromLatin1(parts[2]);
    // Linker-made markers of the image, not functions of ours.
    if (name == "_edata" || name == "_end" || name == "__bss_start" || name == "_init" ||
        name == "_fini")
      continue;
    exported.insert(name);
  }
  const QSet<QString> expected = {"ZOpLoadDll",         "ZOpLoadDllW",       "ZOpUnLoadDll",
                                  "getServerGuidNet",   "getServerNameNet",  "getServerPublicT",
                                  "getServerGuidNetW",  "getServerNameNetW", "getServerPublicTW",
                                  "CambiarAltura",      "CambiarTamano",     "CambiarTamanoW",
                                  "ZnmAllocWideString", "ZnmFreeWideString"};
  EXPECT_EQ(exported, expected);
}

TEST_F(ExportsTest, LoadHandsOutTheEmbeddableFormAndUnloadReleasesIt) {
  const std::uint32_t h = Cargar();
  ASSERT_NE(h, 0u);
  QWidget* form = host::FindWindowByHandle(h);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmDelvo"));
  EXPECT_EQ(
      form->windowTitle(),
      QStringLiteral("GESTIÓN ADMÓN DE REC HUMANOS - Nómina - Plano Interfaz Contable Tessora"));
  EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("secreto")));
  // The host embeds the window: it becomes a child of the host's frame.
  QWidget frame;
  form->setParent(&frame);
  EXPECT_EQ(host::FindWindowByHandle(h)->parentWidget(), &frame);

  unload();
  EXPECT_EQ(host::FindWindowByHandle(h), nullptr);
  EXPECT_TRUE(frame.findChildren<QWidget*>(QStringLiteral("FrmNmDelvo")).isEmpty());
  EXPECT_TRUE(ErroresMostrados().isEmpty());
}

TEST_F(ExportsTest, RepeatedAndOutOfOrderCallsAreHarmless) {
  auto altura = Export<api::CambiarAlturaFn>("CambiarAltura");
  auto tamano = Export<api::CambiarTamanoFn>("CambiarTamano");
  unload();  // before any load
  altura(300);
  tamano(800, 600);

  const std::uint32_t h1 = Cargar();
  const std::uint32_t h2 = Cargar();  // a second load without an unload
  ASSERT_NE(h1, 0u);
  ASSERT_NE(h2, 0u);
  EXPECT_NE(h1, h2);
  ASSERT_NE(host::FindWindowByHandle(h1), nullptr);
  // The resize acts on the form of the most recent load.
  const QSize antes = host::FindWindowByHandle(h1)->size();
  tamano(700, 520);
  EXPECT_EQ(host::FindWindowByHandle(h2)->size(), QSize(700, 520));
  EXPECT_EQ(host::FindWindowByHandle(h1)->size(), antes);

  unload();
  EXPECT_EQ(host::FindWindowByHandle(h1), nullptr);
  EXPECT_EQ(host::FindWindowByHandle(h2), nullptr);
  unload();     // twice
  altura(300);  // after the unload
  tamano(800, 600);
  EXPECT_TRUE(ErroresMostrados().isEmpty());
}

TEST_F(ExportsTest, WideStringLoadTakesCopiesOfTheHostsStrings) {
  const char16_t* textos[] = {u"SQLITE", DemoDb().c_str(),  u"srv", u"usuario", u"clave", u"1",
                              u"a b",    u"21.0;23/04/2021"};
  char16_t* bstr[8];
  for (int i = 0; i < 8; ++i) {
    bstr[i] = alloc(textos[i], std::char_traits<char16_t>::length(textos[i]));
  }
  const std::uint32_t h =
      loadBstr(0, bstr[0], bstr[1], bstr[2], bstr[3], bstr[4], bstr[5], bstr[6], bstr[7]);
  for (char16_t* s : bstr) release(s);  // the callee worked on its own copies
  EXPECT_NE(h, 0u);
  EXPECT_NE(host::FindWindowByHandle(h), nullptr);
  // Null strings are the empty text: no database named, and the load says so.
  unload();
  EXPECT_EQ(loadBstr(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0u);
  EXPECT_EQ(load(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(ErroresMostrados().size(), 2);
  // A database file that does not exist is not made empty behind the user's back.
  EXPECT_EQ(load(0, u"SQLITE", u"/no/existe/zelmar.db", nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr),
            0u);
  EXPECT_EQ(ErroresMostrados(),
            QStringList{QStringLiteral("No existe la base de datos /no/existe/zelmar.db")});
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/no/existe/zelmar.db")));
  EXPECT_TRUE(ErroresMostrados().isEmpty());
}

TEST_F(ExportsTest, OverlongParameterIsRefusedWithAClearError) {
  std::u16string largo(32768, u'x');
  EXPECT_EQ(Cargar(largo.c_str()), 0u);
  const QStringList errores = ErroresMostrados();
  ASSERT_EQ(errores.size(), 1);
  EXPECT_EQ(errores[0], QStringLiteral("El parámetro 8 tiene más de 32767 caracteres"));

  char16_t* bstr = alloc(largo.c_str(), static_cast<std::uint32_t>(largo.size()));
  EXPECT_EQ(loadBstr(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, bstr), 0u);
  release(bstr);
  EXPECT_EQ(ErroresMostrados().value(0),
            QStringLiteral("El parámetro 9 tiene más de 32767 caracteres"));

  // A wide string whose byte length would not fit its prefix is not made.
  EXPECT_EQ(alloc(nullptr, 0x80000000u), nullptr);

  // The longest text allowed loads.
  largo.pop_back();
  EXPECT_NE(Cargar(largo.c_str()), 0u);
  EXPECT_TRUE(ErroresMostrados().isEmpty());
}

TEST_F(ExportsTest, IdentityTextsAndTheirStableAddresses) {
  struct Caso {
    const char* plain;
    const char* wide;
    QString text;
  } casos[] = {
      {"getServerGuidNet", "getServerGuidNetW", "{E10C887D-BA4F-48B4-B77C-FFA9354DE272}"},
      {"getServerNameNet", "getServerNameNetW", "ZNmDelvoBD.ZNmDelvo"},
      {"getServerPublicT", "getServerPublicTW", "7c1e5a90d3f4b28e"},
  };
  for (const Caso& c : casos) {
    auto plain = Export<api::GetServerTextFn>(c.plain);
    auto wide = Export<api::GetServerTextWFn>(c.wide);
    ASSERT_TRUE(plain && wide) << c.plain;
    // The result variable's previous string is released and a fresh copy stored.
    char16_t* copia = alloc(u"previa", 6);
    plain(&copia);
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(Texto(copia), c.text);
    char16_t* otra = nullptr;
    plain(&otra);
    EXPECT_NE(otra, copia);
    EXPECT_EQ(Texto(otra), c.text);
    release(copia);
    release(otra);

    const char16_t* a = nullptr;
    const char16_t* b = nullptr;
    wide(&a);
    wide(&b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << c.wide;
    EXPECT_EQ(Texto(a), c.text);
    wide(nullptr);  // a null result address is ignored
  }
}

// A host thread that is not the interface thread: every export that would touch a window
// refuses with its failure value, and no widget is made on that thread (a message box
// made there brought the host down now and then).
TEST_F(ExportsTest, CallsFromAnotherThreadAreRefusedWithoutMakingAWidget) {
  auto tamano = Export<api::CambiarTamanoFn>("CambiarTamano");
  auto altura = Export<api::CambiarAlturaFn>("CambiarAltura");
  QWidget* form = host::FindWindowByHandle(Cargar());
  ASSERT_NE(form, nullptr);
  tamano(640, 480);
  const int ventanas = QApplication::allWidgets().size();

  std::uint32_t handle = 1;
  ::testing::internal::CaptureStderr();
  std::thread otro([&] {
    handle = Cargar();
    tamano(800, 600);
    altura(300);
    unload();
  });
  otro.join();
  const std::string dicho = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(QApplication::allWidgets().size(), ventanas);
  EXPECT_EQ(form->size(), QSize(640, 480));
  std::size_t veces = 0;
  for (std::size_t at = dicho.find("un hilo que no es el de la interfaz"); at != std::string::npos;
       at = dicho.find("un hilo que no es el de la interfaz", at + 1))
    ++veces;
  EXPECT_EQ(veces, 4u) << dicho;
  // Nothing was left for the interface thread to show later either, and the form of the
  // interface thread's load is still there.
  EXPECT_TRUE(ErroresMostrados().isEmpty());
  EXPECT_EQ(host::FindWindowByHandle(host::WindowHandle(form)), form);
}

TEST_F(ExportsTest, ResizeByNumbersAndByTextsAgree) {
  auto tamano = Export<api::CambiarTamanoFn>("CambiarTamano");
  auto tamanoW = Export<api::CambiarTamanoWFn>("CambiarTamanoW");
  auto altura = Export<api::CambiarAlturaFn>("CambiarAltura");
  QWidget* form = host::FindWindowByHandle(Cargar());
  ASSERT_NE(form, nullptr);

  tamano(800, 600);
  EXPECT_EQ(form->size(), QSize(800, 600));
  tamano(500, 400);
  char16_t* ancho = alloc(u"800", 3);
  char16_t* alto = alloc(u"600", 3);
  tamanoW(ancho, alto);
  EXPECT_EQ(form->size(), QSize(800, 600));
  altura(450);
  EXPECT_EQ(form->size(), QSize(800, 450));
  EXPECT_TRUE(ErroresMostrados().isEmpty());

  // A text that is not an integer: the conversion error, the form as it was.
  struct Caso {
    const char16_t* ancho;
    const char16_t* alto;
    QString error;
  } malos[] = {
      {u"abc", u"600", "'abc' no es un número entero válido"},
      {u"800", u"6.5", "'6.5' no es un número entero válido"},
      {u"", u"600", "'' no es un número entero válido"},
      {u"99999999999", u"600", "'99999999999' no es un número entero válido"},
  };
  for (const Caso& c : malos) {
    char16_t* a = alloc(c.ancho, std::char_traits<char16_t>::length(c.ancho));
    char16_t* b = alloc(c.alto, std::char_traits<char16_t>::length(c.alto));
    tamanoW(a, b);
    release(a);
    release(b);
    EXPECT_EQ(form->size(), QSize(800, 450));
    EXPECT_EQ(ErroresMostrados(), QStringList{c.error});
  }

  // Absurd sizes stay within what a window can be.
  tamano(-20, 2000000000);
  EXPECT_EQ(form->size().width(), form->minimumWidth());
  EXPECT_LE(form->size().height(), 16384);
  release(ancho);
  release(alto);
}

}  // namespace

namespace {

// A host, in a process of its own, that loads the plug-in and lets its application object
// go without calling ZOpUnLoadDll: after its event loop ("quit"), or without ever running
// one ("delete"). Exit code 0 when it ended in order.
int AnfitrionSinDescarga(const QStringList& a) {
  if (a.size() != 1) return 2;
  static int argc = 1;
  static char nombre[] = "anfitrion";
  static char* argv[] = {nombre, nullptr};
  auto* app = new QApplication(argc, argv);
  void* h = dlopen(RutaPlugin().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return 3;
  auto load = reinterpret_cast<api::ZOpLoadDllWFn>(dlsym(h, "ZOpLoadDllW"));
  const std::uint32_t handle =
      load(0, u"SQLITE", DemoDb().c_str(), nullptr, nullptr, nullptr, u"1", nullptr, nullptr);
  QWidget* form = host::FindWindowByHandle(handle);
  if (!form) return 4;
  form->show();
  QApplication::processEvents();
  if (a[0] == QLatin1String("quit")) {
    QTimer::singleShot(0, app, &QCoreApplication::quit);
    app->exec();
    // The application said it is about to go: the module's objects went first.
    if (host::FindWindowByHandle(handle)) return 5;
  }
  delete app;
  return 0;
}
const bool kAnfitrion = testsupport::RegisterChildRole("anfitrion", AnfitrionSinDescarga);

TEST(ExportsTeardown, AHostThatLetsItsApplicationGoWithoutUnloadingEndsInOrder) {
  for (const QString modo : {QStringLiteral("quit"), QStringLiteral("delete")}) {
    SCOPED_TRACE(modo.toStdString());
    QProcess anfitrion;
    anfitrion.setProgram(QCoreApplication::applicationFilePath());
    anfitrion.setArguments(testsupport::ChildArguments(QStringLiteral("anfitrion"), {modo}));
    anfitrion.start();
    ASSERT_TRUE(anfitrion.waitForFinished(120000));
    const std::string err = anfitrion.readAllStandardError().toStdString();
    EXPECT_EQ(anfitrion.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(anfitrion.exitCode(), 0) << err;
  }
}

// A host that closes the library without unloading: what is still alive goes with it.
TEST(ExportsTeardown, ClosingTheLibraryReleasesWhatTheHostLeft) {
  // A copy of its own, so the other tests keep theirs open.
  const QString copia =
      testsupport::ScratchDir(QStringLiteral("teardown")) + QStringLiteral("/libZNmDelvoCopia.so");
  ASSERT_TRUE(QFile::copy(RutaPlugin(), copia));
  void* h = dlopen(copia.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto load = reinterpret_cast<api::ZOpLoadDllWFn>(dlsym(h, "ZOpLoadDllW"));
  ASSERT_NE(load, nullptr);
  const std::uint32_t handle =
      load(0, u"SQLITE", DemoDb().c_str(), nullptr, nullptr, nullptr, u"1", nullptr, nullptr);
  ASSERT_NE(handle, 0u);
  ASSERT_NE(host::FindWindowByHandle(handle), nullptr);
  EXPECT_EQ(dlclose(h), 0);
  if (void* sigue = dlopen(copia.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD)) {
    // The loader keeps the image mapped (the objects' code stays valid): release them.
    reinterpret_cast<api::ZOpUnLoadDllFn>(dlsym(sigue, "ZOpUnLoadDll"))();
    dlclose(sigue);
    dlclose(sigue);
    GTEST_SKIP() << "the dynamic loader keeps the library mapped after dlclose";
  }
  EXPECT_EQ(host::FindWindowByHandle(handle), nullptr);
  QApplication::processEvents();
}

}  // namespace
