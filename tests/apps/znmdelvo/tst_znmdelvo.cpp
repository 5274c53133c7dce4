#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <csignal>

namespace {

QString Program() { return QStringLiteral(ZNM_BINARY_DIR) + QStringLiteral("/bin/znmdelvo"); }

struct Result {
  int exitCode = -1;
  QString out;
  QString err;
};

Result RunCli(const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(Program(), args);
  EXPECT_TRUE(p.waitForFinished(300000)) << args.join(QLatin1Char(' ')).toStdString();
  Result r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// One demo database for the whole suite; each test exports into a folder of its own.
class ZnmdelvoCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QString(testsupport::ScratchDir(QStringLiteral("cli")));
    const Result r = RunCli(
        {QStringLiteral("demo-db"), Db(), QStringLiteral("--movements"), QStringLiteral("3000")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Db() { return *dir_ + QStringLiteral("/demo.sqlite"); }

  void SetUp() override { out_ = testsupport::ScratchDir(QStringLiteral("cli-out")); }

  QStringList Export(const QString& rate, const QStringList& extra = {}) const {
    return QStringList{QStringLiteral("export"),
                       QStringLiteral("--database"),
                       Db(),
                       QStringLiteral("--company"),
                       QStringLiteral("1"),
                       QStringLiteral("--rate"),
                       rate,
                       QStringLiteral("--output"),
                       out_,
                       QStringLiteral("--quiet")} +
           extra;
  }
  QString File(const QString& name) const { return out_ + QLatin1Char('/') + name; }

  static QString* dir_;
  QString out_;
};

QString* ZnmdelvoCli::dir_ = nullptr;

const QString kInvalidRate = QStringLiteral(
    "No ha escrito un valor de Pesos por Dolar valido.\n"
    "Debe escribir el valor de la tasa de cambio del Dolar");

TEST_F(ZnmdelvoCli, ExportWritesTheFilesAndSaysWhere) {
  const Result r = RunCli(
      Export(QStringLiteral("3950.25"), {QStringLiteral("--locale"), QStringLiteral("en_US")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 5) << r.out.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Proceso Terminado Exitosamente"));
  EXPECT_TRUE(lines[1].contains(QRegularExpression(
      QStringLiteral("^Tiempo de Ejecución: \\d+h:\\d\\dm:\\d\\ds:\\d\\d\\dms$"))))
      << lines[1].toStdString();
  for (const QString& name : {QStringLiteral("Nomina"), QStringLiteral("Provisiones"),
                              QStringLiteral("ParafiscalesYSeguridadSocial")}) {
    const QString path = File(QStringLiteral("ZNmDelvo - ") + name + QStringLiteral(".txt"));
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(r.out.contains(path + QStringLiteral(": "))) << r.out.toStdString();
    const QByteArray bytes = testsupport::ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("*ASIENTO*\r\n0000000001,7"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
  }
  EXPECT_TRUE(
      r.out.contains(QRegularExpression(QStringLiteral(": \\d+ entries, \\d+ detail lines"))));

  // The same data, the same bytes.
  const QByteArray first = testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  ASSERT_EQ(RunCli(Export(QStringLiteral("3950.25"))).exitCode, 0);
  EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))), first);
}

TEST_F(ZnmdelvoCli, RatesAreCheckedAsTheFormChecksThem) {
  QFile old(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  struct Case {
    const char* rate;
    const char* locale;
    int code;
  } cases[] = {
      {"", "en_US", 2},        {"12a", "en_US", 2},     {"1.2.3", "en_US", 2},
      {"-5", "en_US", 2},      {"3950,25", "en_US", 2}, {"12345678901234", "en_US", 2},
      {"3950.25", "es_CO", 2}, {"3950,25", "es_CO", 0},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(Export(QString::fromUtf8(c.rate),
                                   {QStringLiteral("--locale"), QString::fromUtf8(c.locale)}));
    EXPECT_EQ(r.exitCode, c.code) << c.rate << " " << c.locale << " " << r.err.toStdString();
    if (c.code == 2) {
      EXPECT_TRUE(r.err.contains(kInvalidRate)) << r.err.toStdString();
      EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))),
                QByteArray("old"));
    }
  }
}

TEST_F(ZnmdelvoCli, ErrorsGiveExitOneAndTheErrorFile) {
  // A zero rate passes the check; every movement then fails its division.
  const Result r = RunCli(Export(QStringLiteral("0")));
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("Proceso Terminado con Errores\n")));
  EXPECT_TRUE(r.err.contains(QStringLiteral("Tipo: N:  Floating point division by zero")));
  const QString errores =
      QString::fromLatin1(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo.Err"))));
  EXPECT_TRUE(errores.startsWith(QStringLiteral("Tipo: "))) << errores.toStdString();
  EXPECT_TRUE(errores.endsWith(QStringLiteral("\r\n")));

  // The error report as a PDF file.
  const QString pdf = File(QStringLiteral("errores.pdf"));
  const Result withReport = RunCli(Export(QStringLiteral("0"), {QStringLiteral("--report"), pdf}));
  EXPECT_EQ(withReport.exitCode, 1) << withReport.err.toStdString();
  EXPECT_TRUE(testsupport::ReadAll(pdf).startsWith("%PDF"));
  EXPECT_TRUE(withReport.out.contains(pdf + QStringLiteral(": error report")));

  // The next good run deletes the old error file.
  ASSERT_EQ(RunCli(Export(QStringLiteral("4"))).exitCode, 0);
  EXPECT_FALSE(QFile::exists(File(QStringLiteral("ZNmDelvo.Err"))));
}

TEST_F(ZnmdelvoCli, RestrictionsAreBoundValues) {
  Result r = RunCli(
      Export(QStringLiteral("4"), {QStringLiteral("--where"), QStringLiteral("TIP_CONT = P")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QDir(out_).entryList(QDir::Files),
            QStringList{QStringLiteral("ZNmDelvo - Provisiones.txt")});

  // A value is never SQL: this one just matches nothing.
  r = RunCli(Export(QStringLiteral("4"),
                    {QStringLiteral("--where"), QStringLiteral("COD_CUEN = \"x' OR '1'='1\"")}));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QDir(out_).entryList(QDir::Files).isEmpty());

  // Columns outside the movement and names that are no identifiers are refused.
  for (const char* bad : {"NOM_CUEN = 1", "COD_CUEN;DROP = 1", "COD_CUEN LIKE 1"}) {
    r = RunCli(Export(QStringLiteral("4"), {QStringLiteral("--where"), QString::fromUtf8(bad)}));
    EXPECT_EQ(r.exitCode, 2) << bad << " " << r.err.toStdString();
  }
}

TEST_F(ZnmdelvoCli, UsageAndStartFailures) {
  struct Case {
    QStringList args;
    int code;
  } cases[] = {
      {{QStringLiteral("bogus")}, 2},
      {{QStringLiteral("export"), QStringLiteral("--database"), Db()}, 2},  // no rate
      {{QStringLiteral("export"), QStringLiteral("--rate"), QStringLiteral("1")}, 2},
      {{QStringLiteral("export"), QStringLiteral("--database"), Db(), QStringLiteral("--rate"),
        QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("x")},
       2},
      {{QStringLiteral("export"), QStringLiteral("--database"), Db(), QStringLiteral("--rate"),
        QStringLiteral("1"), QStringLiteral("--locale"), QStringLiteral("xx_NOPE")},
       2},
      {{QStringLiteral("export"), QStringLiteral("--database"),
        out_ + QStringLiteral("/none.sqlite"), QStringLiteral("--rate"), QStringLiteral("1")},
       4},
      {{QStringLiteral("demo-db")}, 2},
      {{QStringLiteral("--help")}, 0},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << "\n"
                                  << r.err.toStdString();
  }
}

TEST_F(ZnmdelvoCli, ARunThatLeavesWithAnErrorExitsFourAndTouchesNothing) {
  // The suite's database without its movement table: the selection does not open.
  const QString db = out_ + QStringLiteral("/sin-movimientos.sqlite");
  ASSERT_TRUE(QFile::copy(Db(), db));
  {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drop"));
    c.setDatabaseName(db);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(QSqlQuery(c).exec(QStringLiteral("DROP TABLE NM_NCMOV")));
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("drop"));
  QFile old(File(QStringLiteral("ZNmDelvo - Nomina.txt")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  QStringList args = Export(QStringLiteral("4"));
  args[2] = db;
  const Result r = RunCli(args);
  EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();  // no outcome of a run that left
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("znmdelvo: "))) << r.err.toStdString();
  EXPECT_EQ(testsupport::ReadAll(File(QStringLiteral("ZNmDelvo - Nomina.txt"))), QByteArray("old"));
}

TEST_F(ZnmdelvoCli, CtrlCAbortsTheRun) {
  const QString big = out_ + QStringLiteral("/big.sqlite");
  ASSERT_EQ(RunCli({QStringLiteral("demo-db"), big, QStringLiteral("--movements"),
                    QStringLiteral("400000")})
                .exitCode,
            0);
  QProcess p;
  p.start(Program(),
          {QStringLiteral("export"), QStringLiteral("--database"), big, QStringLiteral("--rate"),
           QStringLiteral("4"), QStringLiteral("--output"), out_, QStringLiteral("--quiet")});
  ASSERT_TRUE(p.waitForStarted());
  QThread::msleep(300);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(300000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 3) << out.toStdString();
  EXPECT_TRUE(out.startsWith(QStringLiteral("Proceso Abortado\nTiempo de Ejecución: ")));
}

}  // namespace
