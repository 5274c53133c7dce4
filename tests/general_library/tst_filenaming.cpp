/*
 * Tests static helpers of TDtmGnLibre: choosing a sequential or random file name, telling whether
 * a file is in use, reading values from the installation's settings file, and finding a dataset or
 * a grid column by name. The FileNaming tests build file states in a scratch folder and hold files
 * through live TextFileWriter objects, so a writer's scope decides when a name becomes free. The
 * InstallationSettings tests redirect the process-wide installation root and format settings,
 * which TearDown resets. The dataset test needs a running QCoreApplication, under which it
 * registers a module.
 */
#include "general_library/UGnLibre.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/InstallRoot.h"
#include "platform/rtl/TextFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

using G = TDtmGnLibre;
using rtl::ShareMode;
using rtl::TextFileWriter;

// The writer is closed at once, so the file exists but is not held; tests that need it held reopen
// it and keep the writer.
void Crear(const QString& ruta) { TextFileWriter::Create(ruta, ShareMode::DenyNone).Close(); }

class FileNaming : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash lets tests append a bare file name to dir_, and lets them cut the folder
    // off a result by dir_.size().
    dir_ = testsupport::ScratchDir(QStringLiteral("gnutil_filenaming")) + u'/';
  }
  QString dir_;
};

TEST_F(FileNaming, SequenceFirstFreeName) {
  struct Caso {
    const char* nombre;
    std::vector<const char*> existentes;
    const char* esperado;
  } const casos[] = {
      {"a.txt", {}, "a_001.txt"},
      {"a.txt", {"a_001.txt", "a_002.txt"}, "a_003.txt"},
      {"a.txt", {"a_002.txt"}, "a_001.txt"},
      {"a.txt.txt", {}, "a_001.txt"},  // the base ends where the extension first occurs
      {"datos", {}, "_001"},           // no extension: no base either
      {"in.forme.csv", {}, "in.forme_001.csv"},
      {"a.txt", {"a.txt"}, "a_001.txt"},  // the given name itself is never a candidate
  };
  for (const Caso& c : casos) {
    // Each case needs an empty folder although the name is the same: the second leaves a_001.txt
    // behind, and the third expects exactly that name to be free.
    const QString carpeta = testsupport::ScratchDir(QStringLiteral("gnutil_seq")) + u'/';
    for (const char* e : c.existentes) Crear(carpeta + QLatin1String(e));
    EXPECT_EQ(G::GenerarSecuenciaArchivo(carpeta + QLatin1String(c.nombre), false),
              carpeta + QLatin1String(c.esperado))
        << c.nombre;
  }
}

TEST_F(FileNaming, SequenceCounterGrowsPastThreeDigits) {
  // Takes b_001.log to b_999.log. Three digits are a minimum width, so the next candidate is
  // b_1000.log rather than a wrap or an error.
  for (int k = 1; k <= 999; ++k)
    Crear(dir_ + QStringLiteral("b_%1.log").arg(k, 3, 10, QLatin1Char('0')));
  EXPECT_EQ(G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("b.log"), false),
            dir_ + QStringLiteral("b_1000.log"));
}

TEST_F(FileNaming, SequenceWithUseExistTakesAFreeExistingName) {
  Crear(dir_ + QStringLiteral("a_001.txt"));
  Crear(dir_ + QStringLiteral("a_002.txt"));
  const QString nombre = dir_ + QStringLiteral("a.txt");
  // With true, an existing file nobody holds is acceptable, so a_001.txt is returned although it
  // is there.
  EXPECT_EQ(G::GenerarSecuenciaArchivo(nombre, true), dir_ + QStringLiteral("a_001.txt"));
  {
    // Held by another writer: the next free one, existing or not.
    TextFileWriter uno =
        TextFileWriter::OpenExisting(dir_ + QStringLiteral("a_001.txt"), ShareMode::DenyNone);
    // uno is still open, so a_001.txt is passed over even though it was opened with DenyNone;
    // a_002.txt exists but is free.
    EXPECT_EQ(G::GenerarSecuenciaArchivo(nombre, true), dir_ + QStringLiteral("a_002.txt"));
    TextFileWriter dos =
        TextFileWriter::OpenExisting(dir_ + QStringLiteral("a_002.txt"), ShareMode::DenyWrite);
    EXPECT_EQ(G::GenerarSecuenciaArchivo(nombre, true), dir_ + QStringLiteral("a_003.txt"));
    // Same answer as with true, for another reason: with false the mere existence of 001 and 002
    // rules them out, held or not.
    EXPECT_EQ(G::GenerarSecuenciaArchivo(nombre, false), dir_ + QStringLiteral("a_003.txt"));
  }
  // Both writers ended with the block above, so the first name is available again.
  EXPECT_EQ(G::GenerarSecuenciaArchivo(nombre, true), dir_ + QStringLiteral("a_001.txt"));
}

TEST_F(FileNaming, SequenceSplitsWindowsNamesAndStaysInTheirFolder) {
  // Backslash and drive colon end the folder part here. As "datos" has no extension its base is
  // empty, which leaves only _001 after the folder.
  EXPECT_EQ(G::GenerarSecuenciaArchivo(QStringLiteral("c:\\out\\datos"), false),
            QStringLiteral("c:\\out\\_001"));
  EXPECT_EQ(G::GenerarSecuenciaArchivo(QStringLiteral("c:\\out\\informe.txt"), false),
            QStringLiteral("c:\\out\\informe_001.txt"));
  EXPECT_EQ(G::GenerarSecuenciaArchivo(QStringLiteral("c:informe.txt"), false),
            QStringLiteral("c:informe_001.txt"));
  // Whatever the name holds, the candidate is built in the given folder.
  for (const char* nombre : {"..", "..txt", "...", ".txt"}) {
    const QString r = G::GenerarSecuenciaArchivo(dir_ + QLatin1String(nombre), false);
    // QFileInfo derives the expected folder from a dummy name x, so both sides are compared in the
    // same form.
    EXPECT_EQ(QFileInfo(r).absolutePath() + u'/', QFileInfo(dir_ + u'x').absolutePath() + u'/')
        << nombre << " -> " << r.toStdString();
    // The folder comparison alone would let ".." through, since its path part is still the given
    // folder while the name means the parent.
    EXPECT_NE(QFileInfo(r).fileName(), QStringLiteral(".."));
  }
}

TEST_F(FileNaming, RandomNameHasThreeDigitsUpTo099) {
  const QRegularExpression forma(QStringLiteral("^err(\\d{3})\\.txt$"));
  // The number is drawn at random, so a single call would say little about its range; 300 draws
  // make a stray value likely to show.
  for (int i = 0; i < 300; ++i) {
    QString nombre;
    G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("err"), QStringLiteral("txt"), nombre);
    ASSERT_TRUE(nombre.startsWith(dir_));
    const auto m = forma.match(nombre.mid(dir_.size()));
    ASSERT_TRUE(m.hasMatch()) << nombre.toStdString();
    EXPECT_LE(m.captured(1).toInt(), 99);
  }
}

TEST_F(FileNaming, RandomNameSkipsHeldFilesAndTakesFreeExistingOnes) {
  // Every name but 042 held: the draw ends on 042, which exists and is free.
  std::vector<TextFileWriter> tenidos;
  for (int r = 0; r <= 99; ++r) {
    const QString ruta = dir_ + QStringLiteral("e%1.log").arg(r, 3, 10, QLatin1Char('0'));
    Crear(ruta);
    // Storing the writers in tenidos keeps these 99 files held until the test ends; a temporary
    // would release each one at once.
    if (r != 42) tenidos.push_back(TextFileWriter::OpenExisting(ruta, ShareMode::DenyWrite));
  }
  QString nombre;
  G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("e"), QStringLiteral("log"), nombre);
  EXPECT_EQ(nombre, dir_ + QStringLiteral("e042.log"));
  EXPECT_TRUE(QFileInfo::exists(nombre));
}

TEST_F(FileNaming, RandomNameAllHeldIsAnErrorNotAnEndlessDraw) {
  std::vector<TextFileWriter> tenidos;
  for (int r = 0; r <= 99; ++r) {
    const QString ruta = dir_ + QStringLiteral("f%1.log").arg(r, 3, 10, QLatin1Char('0'));
    // Create returns an open writer, so f000.log to f099.log are held from the start and no draw
    // can succeed.
    tenidos.push_back(TextFileWriter::Create(ruta, ShareMode::DenyWrite));
  }
  QString nombre;
  EXPECT_THROW(
      G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("f"), QStringLiteral("log"), nombre),
      rtl::EInOutError);
}

TEST_F(FileNaming, RandomNameRefusesAnExtensionThatLeavesTheFolder) {
  for (const char* ext : {"/../x", "txt/..", "..\\x", "c:x", "a/b"}) {
    // A marker value, to check below that a refused extension leaves the output argument
    // untouched.
    QString nombre = QStringLiteral("sin cambio");
    EXPECT_THROW(G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("g"), QLatin1String(ext), nombre),
                 rtl::EInOutError)
        << ext;
    EXPECT_EQ(nombre, QStringLiteral("sin cambio"));
  }
  // Dots alone stay a part of the file name.
  QString nombre;
  G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("g"), QStringLiteral(".."), nombre);
  EXPECT_EQ(QFileInfo(nombre).absolutePath() + u'/', QFileInfo(dir_ + u'x').absolutePath() + u'/');
}

TEST_F(FileNaming, ArchivoenUso) {
  const QString ruta = dir_ + QStringLiteral("uso.txt");
  EXPECT_FALSE(G::ArchivoenUso(ruta));  // no file
  EXPECT_FALSE(G::ArchivoenUso(dir_));  // a folder is no file
  Crear(ruta);
  EXPECT_FALSE(G::ArchivoenUso(ruta));
  // Any share mode counts as in use, even the most permissive. Each writer is destroyed before the
  // next turn, so the modes do not collide.
  for (ShareMode modo : {ShareMode::DenyNone, ShareMode::DenyWrite, ShareMode::Exclusive}) {
    TextFileWriter otro = TextFileWriter::OpenExisting(ruta, modo);
    EXPECT_TRUE(G::ArchivoenUso(ruta)) << int(modo);
  }
  EXPECT_FALSE(G::ArchivoenUso(ruta));
  // The test did not leave a lock behind either.
  EXPECT_NO_THROW(TextFileWriter::OpenExisting(ruta, ShareMode::Exclusive).Close());
}

TEST_F(FileNaming, ReadOnlyFileCountsAsInUse) {
  // Also for root, whom the system would let write it.
  const QString ruta = dir_ + QStringLiteral("solo_001.txt");
  Crear(ruta);
  ::chmod(QFile::encodeName(ruta).constData(), 0444);
  EXPECT_TRUE(G::ArchivoenUso(ruta));
  // Nobody holds solo_001.txt, yet being read-only is enough to move the sequence on to 002, even
  // when existing names may be taken.
  EXPECT_EQ(G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("solo.txt"), true),
            dir_ + QStringLiteral("solo_002.txt"));
  // Every name of the random form read-only but 042: the draw ends there.
  for (int r = 0; r <= 99; ++r) {
    // These names have no underscore, so solo_001.txt from the sequence part does not count among
    // them.
    const QString nombre = dir_ + QStringLiteral("solo%1.txt").arg(r, 3, 10, QLatin1Char('0'));
    Crear(nombre);
    if (r != 42) ::chmod(QFile::encodeName(nombre).constData(), 0444);
  }
  QString nombre;
  G::GenerarSecuenciaArchivo(dir_ + QStringLiteral("solo"), QStringLiteral("txt"), nombre);
  EXPECT_EQ(nombre, dir_ + QStringLiteral("solo042.txt"));
}

// The installation settings file below a root the test chooses.
class InstallationSettings : public ::testing::Test {
 protected:
  // Fixed separators keep the expected date texts independent of the machine's locale. The earlier
  // settings are saved first, for TearDown.
  void SetUp() override {
    antes_ = rtl::CurrentFormatSettings();
    rtl::FormatSettings fs = antes_;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    rtl::SetCurrentFormatSettings(fs);
  }
  void TearDown() override {
    rtl::SetInstallationRoot(QString());
    rtl::SetCurrentFormatSettings(antes_);
  }
  rtl::FormatSettings antes_;
  static void Raiz(const QString& fixture) {
    rtl::SetInstallationRoot(testsupport::FixturePath(QStringLiteral("gnutil/") + fixture));
  }
};

TEST_F(InstallationSettings, ReadsTheFileWithoutRegardToCase) {
  // The fixture's folder and file are in lower case, its section and key in other cases.
  Raiz(QStringLiteral("raiz"));
  // 80 differs from the 65 returned when no usable value is found, so a settings file that was
  // missed would show here.
  EXPECT_EQ(G::VersionMSSQL(), 80);
  const rtl::TDateTime fecha = rtl::EncodeDateTime(2024, 2, 29, 13, 5, 9, 0);
  EXPECT_EQ(G::FechaServidor(fecha), QStringLiteral("2024-02-29 13:05:09"));
  EXPECT_TRUE(G::ArchivoTextosIni().endsWith(QStringLiteral("/version/textos.ini")));
}

TEST_F(InstallationSettings, MissingOrBadValues) {
  const rtl::TDateTime fecha = rtl::EncodeDate(2024, 1, 2);
  for (const QString& raiz : {QStringLiteral("sinformato"), QStringLiteral("no_existe")}) {
    Raiz(raiz);
    EXPECT_EQ(G::VersionMSSQL(), 65) << raiz.toStdString();
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared too;
    // reaching ADD_FAILURE means nothing was thrown.
    try {
      G::FechaServidor(fecha);
      ADD_FAILURE() << "no error for " << raiz.toStdString();
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
  }
}

TEST_F(InstallationSettings, VersionValues) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("gnutil_version"));
  QDir().mkpath(dir + QStringLiteral("/Version"));
  rtl::SetInstallationRoot(dir);
  // Surrounding blanks are ignored, a minus sign is accepted and $ marks hexadecimal, so $50 is 5
  // * 16 = 80. Text that is no whole number gives 65, as does 40000, which exceeds the 16-bit
  // maximum of 32767.
  struct Caso {
    const char* valor;
    std::int16_t esperado;
  } const casos[] = {{"90", 90},  {" 100 ", 100}, {"-3", -3},    {"$50", 80},
                     {"7.5", 65}, {"", 65},       {"40000", 65}, {"x", 65}};
  for (const Caso& c : casos) {
    // The same file is rewritten for each case, so VersionMSSQL has to read it anew on every call;
    // a remembered value would fail from the second case on.
    QFile f(dir + QStringLiteral("/Version/Textos.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[VERSION]\r\nMSSQL=") + c.valor + "\r\n");
    // Closing flushes the buffered text to disk before VersionMSSQL reads the file.
    f.close();
    EXPECT_EQ(G::VersionMSSQL(), c.esperado) << c.valor;
  }
}

// A data module of the application that holds its datasets by name.
class Modulo : public QObject, public TContenedorDatasets {
 public:
  // Being a child of the application object is what makes the module findable by its object name.
  explicit Modulo(const QString& nombre) : QObject(QCoreApplication::instance()) {
    setObjectName(nombre);
    cds.SetName(QStringLiteral("CdsDatos"));
  }
  // Gives out the address of a member, so the result is valid only while the module lives. The
  // name must match exactly; any other gives null.
  data::TDataSet* BuscarDatasetPorNombre(const QString& n) override {
    return n == cds.Name() ? &cds : nullptr;
  }
  data::TClientDataSet cds;
};

TEST(BuscarDataset, FindsTheApplicationsComponentOfTheOwnersName) {
  // Without an application the module would have no parent and could not be found, so the test
  // stops here.
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  // The unique_ptr deletes the module at the end of the test; a QObject then leaves its parent's
  // child list, so the application does not delete it again.
  auto registrado = std::make_unique<Modulo>(QStringLiteral("Dtm_Nomina"));
  data::TClientDataSet propio;
  propio.SetName(QStringLiteral("CdsDatos"));
  data::TClientDataSet otro;
  otro.SetName(QStringLiteral("CdsOtro"));

  QObject dueno;
  dueno.setObjectName(QStringLiteral("Dtm_Nomina"));
  // propio and the module's cds share the name CdsDatos, so comparing addresses shows that the
  // module's dataset replaces the one passed in.
  EXPECT_EQ(G::BuscarDataset(&propio, &dueno), &registrado->cds);
  EXPECT_EQ(G::BuscarDataset(&otro, &dueno), nullptr);  // the component holds none of that name

  dueno.setObjectName(QStringLiteral("Dtm_Otro"));  // no application component of that name
  EXPECT_EQ(G::BuscarDataset(&propio, &dueno), &propio);
  dueno.setObjectName(QStringLiteral("DtmNomina"));  // no "_": the dataset itself
  EXPECT_EQ(G::BuscarDataset(&propio, &dueno), &propio);
  EXPECT_EQ(G::BuscarDataset(&propio, nullptr), &propio);
}

TEST(NumeroColumna, FirstColumnOfTheFieldCaseCounts) {
  // NOM_EMPR appears twice to show that the first match wins; positions count from 0, so it is 1.
  // A missing name raises EListError instead of returning a marker such as -1.
  const QStringList grilla{QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"),
                           QStringLiteral("NOM_EMPR")};
  EXPECT_EQ(G::NumeroColumna(grilla, QStringLiteral("COD_EMPR")), 0);
  EXPECT_EQ(G::NumeroColumna(grilla, QStringLiteral("NOM_EMPR")), 1);
  EXPECT_THROW(G::NumeroColumna(grilla, QStringLiteral("nom_empr")), rtl::EListError);
  EXPECT_THROW(G::NumeroColumna({}, QStringLiteral("COD_EMPR")), rtl::EListError);
}

}  // namespace
