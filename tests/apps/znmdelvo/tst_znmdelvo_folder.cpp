// The command line on an output folder that others write to, and stopped while it waits.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <map>

namespace {

struct TSalida {
  int codigo = -1;
  QString err;
  qint64 ms = 0;
};

class ZnmdelvoFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QString(testsupport::ScratchDir(QStringLiteral("cli-folder")));
    for (const auto& [db, n] : {std::pair{Db(), "3000"}, std::pair{BigDb(), "150000"}}) {
      const TSalida r = Correr(
          {QStringLiteral("demo-db"), db, QStringLiteral("--movements"), QString::fromLatin1(n)});
      ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Db() { return *dir_ + QStringLiteral("/demo.sqlite"); }
  static QString BigDb() { return *dir_ + QStringLiteral("/big.sqlite"); }
  static QString Programa() {
    return QStringLiteral(ZNM_BINARY_DIR) + QStringLiteral("/bin/znmdelvo");
  }

  static TSalida Correr(const QStringList& args) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(Programa(), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "still running: " << args.join(u' ').toStdString();
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()), t.elapsed()};
  }

  void SetUp() override {
    out_ = testsupport::ScratchDir(QStringLiteral("cli-folder-out"));
    ASSERT_EQ(Correr(Exportar(Db(), QStringLiteral("4"))).codigo, 0);
  }
  QStringList Exportar(const QString& db, const QString& rate) const {
    return {QStringLiteral("export"), QStringLiteral("--database"), db, QStringLiteral("--rate"),
            rate, QStringLiteral("--output"), out_, QStringLiteral("--quiet"),
            // The runs change the rate on purpose, so that their files differ.
            QStringLiteral("--accept-rate-change")};
  }
  QString Ruta(const QString& name) const { return out_ + u'/' + name; }
  std::map<QString, QByteArray> Foto() const {
    std::map<QString, QByteArray> m;
    for (const QString& f : QDir(out_).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (f != QLatin1String("ZNmDelvo.lock")) m[f] = testsupport::ReadAll(Ruta(f));
    }
    return m;
  }
  void Fifo(const QString& name) {
    QFile::remove(Ruta(name));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Ruta(name)).constData(), 0644), 0);
  }

  static QString* dir_;
  QString out_;
};

QString* ZnmdelvoFolder::dir_ = nullptr;

// A journal that names a file outside the set, and FIFOs where the run opens its journal and
// its lock: the export refuses at once, names the entry or the file, and changes nothing.
TEST_F(ZnmdelvoFolder, ACraftedJournalOrASpecialFileIsRefusedAtOnce) {
  const QString victima = *dir_ + QStringLiteral("/victim");
  QFile v(victima);
  ASSERT_TRUE(v.open(QIODevice::WriteOnly));
  v.write("victim");
  v.close();
  {
    QFile j(Ruta(QStringLiteral("ZNmDelvo.commit")));
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write(R"({"program":"ZNmDelvo","steps":[{"remove":"../../../victim"}]})");
  }
  const auto antes = Foto();
  TSalida r = Correr(Exportar(Db(), QStringLiteral("5")));
  EXPECT_EQ(r.codigo, 4) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral(
      "El diario de confirmación ZNmDelvo.commit está dañado: la entrada 1 \"../../../victim\"")))
      << r.err.toStdString();
  EXPECT_EQ(Foto(), antes);
  EXPECT_EQ(testsupport::ReadAll(victima), QByteArray("victim"));
  QFile::remove(Ruta(QStringLiteral("ZNmDelvo.commit")));
  const auto sinDiario = Foto();

  Fifo(QStringLiteral("ZNmDelvo.commit"));
  r = Correr(Exportar(Db(), QStringLiteral("5")));
  EXPECT_EQ(r.codigo, 4) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(
      QStringLiteral("ZNmDelvo.commit: no es un archivo común (es una tubería (FIFO))")))
      << r.err.toStdString();
  QFile::remove(Ruta(QStringLiteral("ZNmDelvo.commit")));

  Fifo(QStringLiteral("ZNmDelvo.lock"));
  r = Correr(Exportar(Db(), QStringLiteral("5")) << QStringLiteral("--dry-run"));
  EXPECT_EQ(r.codigo, 4) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("ZNmDelvo.lock: no es un archivo común")))
      << r.err.toStdString();
  QFile::remove(Ruta(QStringLiteral("ZNmDelvo.lock")));
  EXPECT_EQ(Foto(), sinDiario);
}

// Verify reads the record and the files without blocking on a FIFO or following a symlink to
// an endless device: a difference each, never a hang or an abort.
TEST_F(ZnmdelvoFolder, VerifyNeverHangsNorAborts) {
  const QString nomina = QStringLiteral("ZNmDelvo - Nomina.txt");
  for (const QString& name : {nomina, QStringLiteral("ZNmDelvo.json")}) {
    for (bool fifo : {true, false}) {
      SCOPED_TRACE(name.toStdString() + (fifo ? " fifo" : " /dev/zero"));
      ASSERT_EQ(Correr(Exportar(Db(), QStringLiteral("4"))).codigo, 0);
      if (fifo) {
        Fifo(name);
      } else {
        QFile::remove(Ruta(name));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Ruta(name)));
      }
      const TSalida r = Correr({QStringLiteral("verify"), QStringLiteral("--output"), out_});
      EXPECT_EQ(r.codigo, 1) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(name + QStringLiteral(": no es un archivo común")))
          << r.err.toStdString();
      QFile::remove(Ruta(name));
    }
  }
}

// A commit left half done: verify says so, and verify --repair finishes it under the lock.
TEST_F(ZnmdelvoFolder, VerifyRepairFinishesACommitLeftHalfDone) {
  const QString temporal = QStringLiteral("ZNmDelvo.json.znm-Ab12Cd.tmp");
  ASSERT_TRUE(QFile::copy(Ruta(QStringLiteral("ZNmDelvo.json")), Ruta(temporal)));
  QFile j(Ruta(QStringLiteral("ZNmDelvo.commit")));
  ASSERT_TRUE(j.open(QIODevice::WriteOnly));
  j.write(
      R"({"program":"ZNmDelvo","steps":[{"rename":"ZNmDelvo.json.znm-Ab12Cd.tmp","to":"ZNmDelvo.json"}]})");
  j.close();
  TSalida r = Correr({QStringLiteral("verify"), QStringLiteral("--output"), out_});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("quedó a medias"))) << r.err.toStdString();
  r = Correr(
      {QStringLiteral("verify"), QStringLiteral("--output"), out_, QStringLiteral("--repair")});
  EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(Ruta(QStringLiteral("ZNmDelvo.commit"))));
  EXPECT_FALSE(QFile::exists(Ruta(temporal)));
}

// A second stop signal ends the run at once, and so does the first when the run waits on the
// database and cannot take it: nothing of the folder changes either way.
TEST_F(ZnmdelvoFolder, AStopSignalEndsTheRunWhateverItWaitsFor) {
  const auto antes = Foto();
  {
    QProcess p;
    p.start(Programa(), Exportar(BigDb(), QStringLiteral("5")));
    ASSERT_TRUE(p.waitForStarted());
    // Under way once it holds the folder's lock, then two signals back to back.
    QElapsedTimer t;
    t.start();
    while (!testsupport::ReadAll(QStringLiteral("/proc/locks"))
                .contains(" " + QByteArray::number(p.processId()) + " ") &&
           t.elapsed() < 30000)
      p.waitForFinished(5);
    // A run that ended already has no process id: kill(0) would stop the test runner.
    ASSERT_GT(p.processId(), 0) << "the run ended before it could be stopped";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_EQ(Foto(), antes);
  }

  // The database locked by another program: the run waits in the driver's busy handler.
  const QString copia = out_ + QStringLiteral("/locked.sqlite");
  ASSERT_TRUE(QFile::copy(Db(), copia));
  {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
    c.setDatabaseName(copia);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(QSqlQuery(c).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    QProcess p;
    p.start(Programa(), Exportar(copia, QStringLiteral("5")));
    ASSERT_TRUE(p.waitForStarted());
    p.waitForFinished(700);
    ASSERT_GT(p.processId(), 0) << "the run ended before it could be stopped";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_LT(t.elapsed(), 6000) << "the busy handler would have waited 10 s";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("znmdelvo: detenido de inmediato; no se cambió "
                                             "ningún archivo")));
    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("lock"));
  QFile::remove(copia);
  EXPECT_EQ(Foto(), antes);
}

}  // namespace
