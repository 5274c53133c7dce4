// The run the clerk meant on the command line: a rate read one way only, a rate far from
// the last run's refused unless accepted, the company asked for, a complete record, a
// report that replaces the old one.
#include "CliRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

using clirun::Result;
using clirun::RunCli;

class ClerkRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QString(testsupport::ScratchDir(QStringLiteral("clerk")));
    const Result r = RunCli(
        {QStringLiteral("demo-db"), Db(), QStringLiteral("--movements"), QStringLiteral("1900")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Db() { return *dir_ + QStringLiteral("/demo.sqlite"); }

  // A fresh output folder for each call: no last run unless the test makes one.
  static QString Folder() { return testsupport::ScratchDir(QStringLiteral("clerk-out")); }

  static QStringList Export(const QString& out, const QString& rate, const QStringList& extra) {
    return QStringList{QStringLiteral("export"),
                       QStringLiteral("--database"),
                       Db(),
                       QStringLiteral("--rate"),
                       rate,
                       QStringLiteral("--output"),
                       out} +
           extra;
  }
  static QJsonObject Record(const QString& out) {
    return QJsonDocument::fromJson(testsupport::ReadAll(out + QStringLiteral("/ZNmDelvo.json")))
        .object();
  }

  static QString* dir_;
};

QString* ClerkRun::dir_ = nullptr;

// The same table as the window's field: under each locale a rate is taken only when it
// reads one way, and a refusal names the locale and shows the form it expects.
TEST_F(ClerkRun, ARateIsReadOneWayInEachLocale) {
  constexpr double kNo = -1;
  const struct {
    const char* locale;
    const char* rate;
    double value;
  } cases[] = {
      {"es_CO", "3950,25", 3950.25}, {"es_CO", "3.950,25", 3950.25}, {"es_CO", "3950.25", kNo},
      {"en_US", "3950.25", 3950.25}, {"en_US", "3,950.25", 3950.25}, {"en_US", "3950,25", kNo},
      {"en_US", "3.950,25", kNo},    {"C", "3950.25", 3950.25},      {"C", "3.950,25", kNo},
      {"C", "$ 3,950.25", kNo},
  };
  for (const auto& c : cases) {
    const QString out = Folder();
    const Result r = RunCli(Export(out, QString::fromUtf8(c.rate),
                                   {QStringLiteral("--locale"), QString::fromUtf8(c.locale)}));
    if (c.value == kNo) {
      EXPECT_EQ(r.exitCode, 2) << c.locale << " " << c.rate;
      EXPECT_TRUE(r.err.contains(QStringLiteral("znmdelvo: --rate: Escriba la tasa como 3950")))
          << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(
          QStringLiteral("(configuración regional %1)\n").arg(QString::fromUtf8(c.locale))))
          << r.err.toStdString();
      EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.locale << " " << c.rate << " " << r.err.toStdString();
      const QJsonObject rate = Record(out).value(QStringLiteral("rate")).toObject();
      EXPECT_DOUBLE_EQ(rate.value(QStringLiteral("value")).toDouble(), c.value) << c.rate;
      EXPECT_EQ(rate.value(QStringLiteral("typed")).toString(), QString::fromUtf8(c.rate));
    }
  }
  // No locale at all (a cron job): the message says so and names --locale.
  QProcessEnvironment cron = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"LANG", "LC_ALL", "LC_NUMERIC", "LANGUAGE"}) cron.remove(QLatin1String(v));
  const Result r = RunCli(Export(Folder(), QStringLiteral("3950,25"), {}), cron);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains(QStringLiteral("no hay configuración regional")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("--locale"))) << r.err.toStdString();
}

// A rate far from the last committed run's is refused with exit 2 and changes nothing,
// unless --accept-rate-change; the first run into a folder and a near rate go ahead.
TEST_F(ClerkRun, ARateFarFromTheLastRunsNeedsAcceptRateChange) {
  const QString out = Folder();
  const QStringList us{QStringLiteral("--locale"), QStringLiteral("en_US")};
  ASSERT_EQ(RunCli(Export(out, QStringLiteral("3950.25"), us)).exitCode, 0);
  const QByteArray before = testsupport::ReadAll(out + QStringLiteral("/ZNmDelvo.json"));

  Result r = RunCli(Export(out, QStringLiteral("3.950"), us));
  EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
  EXPECT_TRUE(
      r.err.startsWith(QStringLiteral("znmdelvo: --rate: La tasa 3.95 difiere en más del "
                                      "10 % de la de la última corrida (3,950.25, del ")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("--accept-rate-change")));
  EXPECT_EQ(testsupport::ReadAll(out + QStringLiteral("/ZNmDelvo.json")), before);

  EXPECT_EQ(RunCli(Export(out, QStringLiteral("4100"), us)).exitCode, 0);  // within 10 %
  r = RunCli(Export(out, QStringLiteral("3.950"), us + QStringList{"--accept-rate-change"}));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_DOUBLE_EQ(Record(out)
                       .value(QStringLiteral("rate"))
                       .toObject()
                       .value(QStringLiteral("value"))
                       .toDouble(),
                   3.95);

  // The threshold is a setting.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ZNM_RATE_CHANGE"), QStringLiteral("50"));
  EXPECT_EQ(RunCli(Export(out, QStringLiteral("5"), us), env).exitCode, 0);
}

// --company N exports that company's movements alone; --all-companies every company's.
TEST_F(ClerkRun, CompanyRestrictsTheSelection) {
  auto movements = [](const QString& out) {
    return Record(out).value(QStringLiteral("movements")).toInteger();
  };
  const QString all = Folder(), one = Folder(), two = Folder();
  ASSERT_EQ(
      RunCli(Export(all, QStringLiteral("4000"), {QStringLiteral("--all-companies")})).exitCode, 0);
  ASSERT_EQ(
      RunCli(Export(one, QStringLiteral("4000"), {QStringLiteral("--company"), "1"})).exitCode, 0);
  ASSERT_EQ(
      RunCli(Export(two, QStringLiteral("4000"), {QStringLiteral("--company"), "2"})).exitCode, 0);
  EXPECT_GT(movements(one), 0);
  EXPECT_GT(movements(two), 0);
  EXPECT_EQ(movements(one) + movements(two), movements(all));
  EXPECT_EQ(Record(two).value(QStringLiteral("company")).toObject().value("code").toInt(), 2);
  EXPECT_EQ(Record(two).value(QStringLiteral("restrictions")).toArray(),
            QJsonArray{QStringLiteral("COD_EMPR = 2")});
  EXPECT_NE(testsupport::ReadAll(one + QStringLiteral("/ZNmDelvo - Nomina.txt")),
            testsupport::ReadAll(two + QStringLiteral("/ZNmDelvo - Nomina.txt")));

  const Result both = RunCli(Export(Folder(), QStringLiteral("4000"),
                                    {QStringLiteral("--company"), "1", "--all-companies"}));
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE(
      both.err.startsWith(QStringLiteral("znmdelvo: --company y --all-companies se excluyen")));
}

// The record names who ran it (the account the program runs as when no user is given, as
// under cron with LOGNAME alone), the session, the folder and the database, never the
// password; the report written twice onto one path replaces the first.
TEST_F(ClerkRun, TheRecordIsCompleteAndTheReportReplacesTheOldOne) {
  const QString out = Folder();
  QProcessEnvironment cron = QProcessEnvironment::systemEnvironment();
  cron.remove(QStringLiteral("USER"));
  cron.insert(QStringLiteral("LOGNAME"), QStringLiteral("nomina"));
  const QString report = out + QStringLiteral("/errores.pdf");
  const QStringList args =
      Export(out, QStringLiteral("4000"), {QStringLiteral("--report"), report});
  Result r = RunCli(args, cron);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject rec = Record(out);
  EXPECT_FALSE(rec.value(QStringLiteral("user")).toString().isEmpty());
  EXPECT_EQ(rec.value(QStringLiteral("session")).toInt(-1), 0);
  EXPECT_EQ(rec.value(QStringLiteral("output")).toString(), out + QLatin1Char('/'));
  const QJsonObject source = rec.value(QStringLiteral("source")).toObject();
  EXPECT_EQ(source.value(QStringLiteral("driver")).toString(), QStringLiteral("SQLITE"));
  EXPECT_EQ(source.value(QStringLiteral("file")).toString(), Db());
  EXPECT_FALSE(testsupport::ReadAll(out + QStringLiteral("/ZNmDelvo.json")).contains("password"));

  const QByteArray first = testsupport::ReadAll(report);
  ASSERT_TRUE(first.startsWith("%PDF"));
  r = RunCli(args, cron);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(testsupport::ReadAll(report).startsWith("%PDF"));
  // Whatever stood there is replaced whole.
  {
    QFile old(report);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("viejo");
  }
  r = RunCli(args, cron);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(testsupport::ReadAll(report).startsWith("%PDF"));
  for (const QString& f : QDir(out).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(f.endsWith(QLatin1String(".tmp"))) << f.toStdString();
}

// On a fresh installation the module's own work folder is made by the first run; a folder
// the user names must exist.
TEST_F(ClerkRun, TheModulesWorkFolderIsMadeWhenMissing) {
  const QString root = Folder() + QStringLiteral("/instalacion");
  const QStringList args{
      QStringLiteral("export"), QStringLiteral("--database"), Db(), QStringLiteral("--rate"),
      QStringLiteral("4000"),   QStringLiteral("--root"),     root};
  Result r = RunCli(args);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(root + QStringLiteral("/Zuzo/nm/wrk/ZNmDelvo - Nomina.txt")));
  const QString named = Folder() + QStringLiteral("/no-existe");
  r = RunCli(args + QStringList{QStringLiteral("--output"), named});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(r.err.contains(QStringLiteral("La carpeta de salida no existe")))
      << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(named));
}

// verify --json: the folder, whether it agrees, the differences, for a script to read.
TEST_F(ClerkRun, VerifySpeaksJsonWhenAsked) {
  const QString out = Folder();
  ASSERT_EQ(RunCli(Export(out, QStringLiteral("4000"), {})).exitCode, 0);
  const QStringList verify{QStringLiteral("verify"), QStringLiteral("--output"), out,
                           QStringLiteral("--json")};
  Result r = RunCli(verify);
  EXPECT_EQ(r.exitCode, 0);
  QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_TRUE(j.value(QStringLiteral("agrees")).toBool()) << r.out.toStdString();
  EXPECT_EQ(j.value(QStringLiteral("differences")).toArray(), QJsonArray());
  ASSERT_TRUE(QFile::remove(out + QStringLiteral("/ZNmDelvo - Nomina.txt")));
  r = RunCli(verify);
  EXPECT_EQ(r.exitCode, 1);
  j = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(j.value(QStringLiteral("agrees")).toBool(true));
  EXPECT_TRUE(j.value(QStringLiteral("differences"))
                  .toArray()
                  .contains(QStringLiteral("ZNmDelvo - Nomina.txt: falta el archivo")))
      << r.out.toStdString();
}

// Bash completion keeps a folder name with blanks as one word, and offers nothing (not an
// option) where a value such as the company's code is to be typed.
TEST_F(ClerkRun, CompletionKeepsNamesWithBlanksWhole) {
  const QString base = Folder();
  ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/mis planos de abril")));
  auto complete = [](const QStringList& words) {
    QProcess bash;
    QString script = QStringLiteral("source '" ZNM_SOURCE_DIR "/completions/znmdelvo.bash'\n") +
                     QStringLiteral("COMP_WORDS=(");
    for (const QString& w : words) script += QLatin1Char('\'') + w + QStringLiteral("' ");
    script += QStringLiteral(")\nCOMP_CWORD=%1\n_znmdelvo\n").arg(words.size() - 1) +
              QStringLiteral("printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(bash.waitForFinished(10000));
    return QString::fromUtf8(bash.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  };
  EXPECT_EQ(complete({QStringLiteral("znmdelvo"), QStringLiteral("export"),
                      QStringLiteral("--output"), base + QStringLiteral("/mis")}),
            QStringList{base + QStringLiteral("/mis planos de abril")});
  EXPECT_EQ(complete({QStringLiteral("znmdelvo"), QStringLiteral("export"),
                      QStringLiteral("--company"), QString()}),
            QStringList());
  EXPECT_TRUE(
      complete({QStringLiteral("znmdelvo"), QStringLiteral("export"), QStringLiteral("--all")})
          .contains(QStringLiteral("--all-companies")));
}

// On a terminal of 40, 60 or 200 columns the progress line never wraps: each redraw stays
// within the width, the first line shows before the movements are read, the last says how
// the run ended.
TEST_F(ClerkRun, TheProgressLineFitsTheTerminal) {
  if (QProcess::execute(QStringLiteral("script"), {QStringLiteral("--version")}) != 0)
    GTEST_SKIP() << "no script(1) for a pseudo-terminal";
  for (int columnas : {40, 60, 200}) {
    const QString out = Folder();
    const QString pantalla = out + QStringLiteral("/pantalla.txt");
    QStringList exportar;
    for (const QString& a : Export(out, QStringLiteral("4000"), {}))
      exportar << QLatin1Char('\'') + a + QLatin1Char('\'');
    // The summary goes elsewhere: what the terminal shows is the progress line alone.
    const QString orden = QStringLiteral("stty cols %1; '%2' %3 > /dev/null")
                              .arg(columnas)
                              .arg(clirun::Program(), exportar.join(QLatin1Char(' ')));
    QProcess terminal;
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"), orden, pantalla});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    EXPECT_EQ(terminal.exitCode(), 0) << columnas;
    QString texto = QString::fromUtf8(testsupport::ReadAll(pantalla));
    texto.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]")));
    QStringList lineas;
    for (const QString& l :
         texto.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
      // script(1)'s own first and last lines.
      if (!l.startsWith(QLatin1String("Script "))) lineas << l;
    }
    ASSERT_GE(lineas.size(), 3) << columnas << texto.toStdString();
    for (const QString& l : lineas)
      EXPECT_LT(l.size(), columnas) << columnas << ": " << l.toStdString();
    EXPECT_TRUE(lineas.first().startsWith(QStringLiteral("Leyendo los movimientos"))) << columnas;
    EXPECT_TRUE(lineas.last().startsWith(QStringLiteral("Proceso Terminado Exitosamente")))
        << columnas << ": " << lineas.last().toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(" quedan "))) << columnas;
  }
}

}  // namespace
