// The output set on a folder that others write to: crafted journals, special files at the
// names it opens, temporaries that are not its own, failures at each rename.
#include "generator/CommitJournal.h"
#include "generator/OutputSet.h"
#include "generator/RunRecord.h"

#include "platform/rtl/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

using generator::OutputSet;

const QString kNomina = QStringLiteral("ZNmDelvo - Nomina.txt");
const QString kProvisiones = QStringLiteral("ZNmDelvo - Provisiones.txt");
const QString kErr = QStringLiteral("ZNmDelvo.Err");
const QString kRecord = QStringLiteral("ZNmDelvo.json");
const QString kJournal = QStringLiteral("ZNmDelvo.commit");

// Hooks are reset whatever a test did.
struct THooks {
  ~THooks() {
    OutputSet::FileOpHookForTests = nullptr;
    OutputSet::WriteHookForTests = nullptr;
  }
};

class OutputSetFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::ScratchDir(QStringLiteral("outputset"));
    out_ = root_ + QStringLiteral("/out/");
    QDir().mkpath(out_);
  }
  void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
  }
  void Put(const QString& name, const QByteArray& bytes) { Write(out_ + name, bytes); }
  void OldSet() {
    for (const QString& n : {kNomina, kProvisiones, kErr, kRecord}) Put(n, "old " + n.toUtf8());
  }
  // Every entry below the scratch root (the output folder and its neighbours), by relative
  // path: its kind and bytes, a symlink by its target.
  std::map<QString, QByteArray> Tree() const {
    std::map<QString, QByteArray> m;
    QDirIterator it(root_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      const QFileInfo i = it.fileInfo();
      const QString rel = QDir(root_).relativeFilePath(p);
      if (rel.endsWith(OutputSet::LockName())) continue;
      if (i.isSymLink())
        m[rel] = "link " + i.symLinkTarget().toUtf8();
      else if (i.isDir())
        m[rel] = "dir";
      else if (i.isFile())
        m[rel] = testsupport::ReadAll(p);
      else
        m[rel] = "special";
    }
    return m;
  }
  // A set staged and committed: the type files, the error file and the record last.
  void CommitNewSet(OutputSet& s) {
    s.Append(kNomina, "new nomina");
    s.Append(kProvisiones, "new provisiones");
    s.Append(kErr, "new err");
    s.Append(kRecord, "new record");
    s.Commit(kRecord);
  }
  QString Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return QStringLiteral("(no error)");
  }

  QString root_;
  QString out_;
};

// Each journal a hostile user or bad luck may leave: none is applied, each is named damaged
// with its entry, and nothing below the scratch root changes.
TEST_F(OutputSetFolder, ACraftedJournalIsDamagedAndTouchesNothing) {
  const QString tmp = QStringLiteral("ZNmDelvo.json.znm-Ab12Cd.tmp");
  struct TCaso {
    const char* journal;
    const char* entry;  // what the message must quote; empty: only "dañado"
  } casos[] = {
      {R"({"program":"ZNmDelvo","steps":[{"remove":"../victim"}]})", "\"../victim\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":"ZNmDelvo.json.znm-Ab12Cd.tmp","to":"../stolen"}]})",
       "\"../stolen\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":"../outside/src","to":"ZNmDelvo.json"}]})",
       "\"../outside/src\""},
      {R"({"program":"ZNmDelvo","steps":[{"remove":"notes.txt"}]})", "\"notes.txt\""},
      {R"({"program":"ZNmDelvo","steps":[{"remove":"sub/ZNmDelvo.json"}]})",
       "\"sub/ZNmDelvo.json\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":"","to":"ZNmDelvo.json"}]})", "\"\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":".","to":"ZNmDelvo.json"}]})", "\".\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":"sub/ZNmDelvo.json.znm-Ab12Cd.tmp","to":"ZNmDelvo.json"}]})",
       "\"sub/ZNmDelvo.json.znm-Ab12Cd.tmp\""},
      // A temporary of another name, a user's file of a similar name.
      {R"({"program":"ZNmDelvo","steps":[{"rename":"ZNmDelvo.Err.znm-Ab12Cd.tmp","to":"ZNmDelvo.json"}]})",
       "\"ZNmDelvo.Err.znm-Ab12Cd.tmp\""},
      {R"({"program":"ZNmDelvo","steps":[{"rename":"ZNmDelvo.json.viejo1.tmp","to":"ZNmDelvo.json"}]})",
       "\"ZNmDelvo.json.viejo1.tmp\""},
      // A good step before a bad one: nothing of it is made either.
      {R"({"program":"ZNmDelvo","steps":[{"rename":"ZNmDelvo.json.znm-Ab12Cd.tmp","to":"ZNmDelvo.json"},{"remove":"../victim"}]})",
       "entrada 2"},
      {R"({"program":"ZNmDelvo","steps":[{"remove":"ZNmDelvo.Err","extra":1}]})", "entrada 1"},
      {R"({"program":"ZNmDelvo","steps":[{"remove":7}]})", "entrada 1"},
      {R"({"program":"ZNmDelvo","steps":["ZNmDelvo.Err"]})", "entrada 1"},
      {R"({"renames":[{"from":"x","to":"../y"}],"removes":["../victim"]})", ""},
      {R"({"program":"ZNmDelvo","steps":[],"more":[]})", ""},
      {"not json at all", ""},
      {"", ""},
  };
  QDir().mkpath(root_ + QStringLiteral("/outside"));
  Write(root_ + QStringLiteral("/victim"), "victim");
  Write(root_ + QStringLiteral("/outside/src"), "src");
  QFile::link(root_ + QStringLiteral("/outside"), out_ + QStringLiteral("sub"));
  Write(root_ + QStringLiteral("/outside/ZNmDelvo.json"), "outside record");
  OldSet();
  Put(QStringLiteral("notes.txt"), "notes");
  Put(tmp, "a run's staged record");
  Put(QStringLiteral("ZNmDelvo.Err.znm-Ab12Cd.tmp"), "staged err");
  Put(QStringLiteral("ZNmDelvo.json.viejo1.tmp"), "user's backup");
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.journal);
    Put(kJournal, c.journal);
    const auto before = Tree();
    const QString m = Message([&] { OutputSet s(out_); });
    EXPECT_TRUE(
        m.startsWith(QStringLiteral("El diario de confirmación ZNmDelvo.commit está dañado")))
        << m.toStdString();
    EXPECT_TRUE(m.contains(QString::fromUtf8(c.entry))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("no se cambió ningún archivo"))) << m.toStdString();
    EXPECT_EQ(Tree(), before);
    // Verify says the same folder holds a commit left half done; it reads nothing of it.
    EXPECT_TRUE(generator::VerificarCarpeta(out_).join(u'\n').contains(QStringLiteral("a medias")));
  }
}

// The reader itself: what it takes obeys the rules, and what it writes it takes back.
TEST(CommitJournal, TheReaderTakesOnlyNamesOfTheSetAndTheRunsTemporaries) {
  generator::TDiarioConfirmacion d;
  d.Pasos = {{QStringLiteral("ZNmDelvo.json.znm-aaaaaa.tmp"), kRecord},
             {QStringLiteral("ZNmDelvo - Nomina.txt.znm-B1c2D3.tmp"), kNomina},
             {QString(), kErr},
             {QStringLiteral("ZNmDelvo.json.znm-zzzzzz.tmp"), kRecord}};
  QString falla;
  const auto leido = generator::LeerDiarioConfirmacion(d.ToJson(), falla);
  ASSERT_TRUE(leido) << falla.toStdString();
  EXPECT_EQ(leido->Pasos, d.Pasos);

  EXPECT_EQ(generator::NombreDeTemporal(QStringLiteral("ZNmDelvo.json.znm-aB3dE5.tmp")), kRecord);
  for (const char* ajeno :
       {"ZNmDelvo notas.backup.tmp", "ZNmDelvo.json.viejo1.tmp", "ZNmDelvo.json.abcdef.tmp",
        "ZNmDelvo.json.znm-abcde.tmp", "ZNmDelvo.json.znm-abcdefg.tmp", "otro.znm-abcdef.tmp",
        "../ZNmDelvo.json.znm-abcdef.tmp", "ZNmDelvo.json.znm-abc-ef.tmp",
        "ZNmDelvo.lock.znm-abcdef.tmp"})
    EXPECT_TRUE(generator::NombreDeTemporal(QString::fromUtf8(ajeno)).isEmpty()) << ajeno;
}

// FIFOs, sockets, devices, folders and symlinks at the names the set opens: each refused at
// once with its name, nothing created where a symlink points.
TEST_F(OutputSetFolder, SpecialFilesAtItsNamesAreRefusedWithoutBlocking) {
  OldSet();
  const QString target = root_ + QStringLiteral("/pointed");
  struct TCaso {
    QString name;
    std::function<void(const QString&)> make;
    OutputSet::Mode mode;
    const char* clase;
  };
  auto fifo = [](const QString& p) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
  };
  auto link = [&](const QString& p) { ASSERT_TRUE(QFile::link(target, p)); };
  auto dir = [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); };
  const std::vector<TCaso> casos = {
      {kJournal, fifo, OutputSet::Mode::Confirm, "una tubería (FIFO)"},
      {kJournal, link, OutputSet::Mode::Confirm, "un enlace simbólico"},
      {kJournal, dir, OutputSet::Mode::Confirm, "una carpeta"},
      {OutputSet::LockName(), fifo, OutputSet::Mode::Confirm, "una tubería (FIFO)"},
      {OutputSet::LockName(), fifo, OutputSet::Mode::DryRun, "una tubería (FIFO)"},
      {OutputSet::LockName(), link, OutputSet::Mode::Confirm, "un enlace simbólico"},
      {OutputSet::LockName(), link, OutputSet::Mode::DryRun, "un enlace simbólico"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.name.toStdString() + " " + c.clase);
    QFile::remove(out_ + OutputSet::LockName());
    c.make(out_ + c.name);
    const auto before = Tree();
    const QString m = Message([&] { OutputSet s(out_, c.mode); });
    EXPECT_TRUE(m.contains(c.name + QStringLiteral(": no es un archivo común (es ") +
                           QString::fromUtf8(c.clase)))
        << m.toStdString();
    EXPECT_EQ(Tree(), before);
    EXPECT_FALSE(QFileInfo::exists(target)) << "created where the symlink points";
    QDir(out_ + c.name).removeRecursively();
    QFile::remove(out_ + c.name);
  }

  // At a name the commit replaces or removes: refused before the commit point.
  for (const QString& name : {kProvisiones, kErr}) {
    SCOPED_TRACE(name.toStdString());
    QFile::remove(out_ + name);
    fifo(out_ + name);
    const auto before = Tree();
    OutputSet s(out_);
    s.Append(kNomina, "new");
    if (name == kProvisiones) s.Append(kProvisiones, "new");
    s.Append(kRecord, "new");
    const QString m = Message([&] { s.Commit(kRecord); });
    EXPECT_EQ(m.left(m.indexOf(QStringLiteral(": /"))),
              QStringLiteral("No se puede reemplazar %1: es una tubería (FIFO)").arg(name));
    s.Discard();
    EXPECT_EQ(Tree(), before);
    QFile::remove(out_ + name);
    Put(name, "old");
  }
}

// The clean-up of a killed run's temporaries takes only names of the exact form a run gives
// them, and only under the lock: a running run's temporaries are its own.
TEST_F(OutputSetFolder, OnlyItsOwnStaleTemporariesAreRemovedAndNeverARunningRuns) {
  OldSet();
  const QStringList ajenos = {
      QStringLiteral("ZNmDelvo notas.backup.tmp"), QStringLiteral("ZNmDelvo.json.viejo1.tmp"),
      QStringLiteral("ZNmDelvo - Nomina.txt.abcdef.tmp"), QStringLiteral("otro.txt.znm-abcdef.tmp"),
      QStringLiteral("ZNmDelvo.lock.znm-abcdef.tmp")};
  for (const QString& n : ajenos) Put(n, "user's");
  QDir().mkdir(out_ + QStringLiteral("ZNmDelvo.Err.znm-dir123.tmp"));
  Put(QStringLiteral("ZNmDelvo.json.znm-k1LLed.tmp"), "killed run's record");
  Put(QStringLiteral("ZNmDelvo - Nomina.txt.znm-k1LLed.tmp"), "killed run's type file");
  Put(QStringLiteral("ZNmDelvo.commit.znm-k1LLed.tmp"), "killed run's journal");
  {
    OutputSet first(out_);
    QStringList left = QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& n : ajenos) EXPECT_TRUE(left.contains(n)) << n.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("ZNmDelvo.Err.znm-dir123.tmp")));
    for (const QString& n : left)
      EXPECT_FALSE(n.contains(QStringLiteral("k1LLed"))) << n.toStdString();

    first.Append(kNomina, "running");
    first.ReadBack(kNomina);  // as a run reads it back; the file has its name from then on
    QStringList staged;
    for (const QString& n : QDir(out_).entryList(QDir::Files | QDir::Hidden))
      if (generator::NombreDeTemporal(n) == kNomina) staged << n;
    ASSERT_EQ(staged.size(), 1);
    EXPECT_TRUE(
        Message([&] {
          OutputSet second(out_);
        }).startsWith(QStringLiteral("Otra exportación está escribiendo en la carpeta de salida")));
    EXPECT_TRUE(Message([&] {
                  OutputSet dry(out_, OutputSet::Mode::DryRun);
                }).startsWith(QStringLiteral("Otra exportación")));
    EXPECT_EQ(testsupport::ReadAll(out_ + staged[0]), QByteArray("running"));
    first.Append(kRecord, "record");
    first.Commit(kRecord);
  }
  EXPECT_EQ(testsupport::ReadAll(out_ + kNomina), QByteArray("running"));
}

// The order of a commit as an injected sync layer sees it: every staged file on disk before
// the journal is, the journal on disk before it is renamed into place, then the record that
// says a commit goes on, the type files, the removals, and the new record last.
TEST_F(OutputSetFolder, TheCommitFlushesEverythingBeforeTheJournalAndRenamesTheRecordLast) {
  OldSet();
  Put(QStringLiteral("ZNmDelvo - .txt"), "old unknown type");
  THooks hooks;
  QStringList ops;
  OutputSet::FileOpHookForTests = [&](OutputSet::FileOp op, const QString& a, const QString& b) {
    static const char* const kNombre[] = {"sync", "rename", "remove"};
    QString texto = QString::fromLatin1(kNombre[static_cast<int>(op)]) + u' ' + a;
    if (!b.isEmpty()) texto += QStringLiteral(" -> ") + b;
    // The record that stands while the files change says so, and names them.
    if (op == OutputSet::FileOp::Rename && b == kRecord &&
        ops.filter(QStringLiteral("-> ")).size() == 1) {
      const QByteArray r = testsupport::ReadAll(out_ + a);
      EXPECT_TRUE(r.contains("\"confirmando\"")) << r.toStdString();
      EXPECT_TRUE(r.contains(kNomina.toUtf8()) && r.contains("ZNmDelvo - .txt")) << r.toStdString();
    }
    ops << texto;
    return 0;
  };
  OutputSet s(out_);
  s.Append(kNomina, "new nomina");
  s.Append(kErr, "new err");
  s.Append(kRecord, "new record");
  s.Commit(kRecord);
  OutputSet::FileOpHookForTests = nullptr;

  auto index = [&](const QString& prefix) {
    for (int i = 0; i < ops.size(); ++i)
      if (ops[i].startsWith(prefix)) return i;
    ADD_FAILURE() << "no " << prefix.toStdString() << " in\n" << ops.join(u'\n').toStdString();
    return -1;
  };
  const int journal = index(QStringLiteral("rename ZNmDelvo.commit.znm-"));
  EXPECT_LT(index(QStringLiteral("sync ZNmDelvo.commit.znm-")), journal);
  for (const QString& n : {kNomina, kErr, kRecord})
    EXPECT_LT(index(QStringLiteral("sync ") + n + QStringLiteral(".znm-")), journal)
        << n.toStdString();
  QStringList changes;
  for (int i = journal + 1; i < ops.size(); ++i) {
    if (ops[i].startsWith(QLatin1String("sync"))) continue;
    changes << (ops[i].startsWith(QLatin1String("rename"))
                    ? QStringLiteral("rename ") + ops[i].section(QStringLiteral(" -> "), 1)
                    : ops[i]);
  }
  EXPECT_EQ(changes.join(u'\n'), QStringList({QStringLiteral("rename ZNmDelvo.json"),
                                              QStringLiteral("rename ZNmDelvo - Nomina.txt"),
                                              QStringLiteral("rename ZNmDelvo.Err"),
                                              QStringLiteral("remove ZNmDelvo - Provisiones.txt"),
                                              QStringLiteral("remove ZNmDelvo - .txt"),
                                              QStringLiteral("rename ZNmDelvo.json"),
                                              QStringLiteral("remove ZNmDelvo.commit")})
                                     .join(u'\n'))
      << ops.join(u'\n').toStdString();
  // The folder is flushed after the record that says a commit goes on and before the new one.
  const int underWay = index(QStringLiteral("rename ZNmDelvo.json.znm-"));
  EXPECT_EQ(ops.value(underWay + 1), QStringLiteral("sync ."));
  const int last = static_cast<int>(
      ops.lastIndexOf(QRegularExpression(QStringLiteral("^rename .* -> ZNmDelvo.json$"))));
  EXPECT_GT(last, underWay);
  EXPECT_EQ(ops.value(last - 1), QStringLiteral("sync ."));
  EXPECT_EQ(testsupport::ReadAll(out_ + kRecord), QByteArray("new record"));
}

// A rename that fails at each step of the commit: before the first change nothing changed;
// after it the message names exactly the files already replaced and those still old, as the
// folder shows them, the journal stays, and the next run finishes the commit.
TEST_F(OutputSetFolder, AFailureAtEachRenameSaysExactlyWhatChanged) {
  const std::map<QString, QByteArray> nuevo = {{kNomina, "new nomina"},
                                               {kProvisiones, "new provisiones"},
                                               {kErr, "new err"},
                                               {kRecord, "new record"}};
  for (int falla = 1; falla <= 6; ++falla) {
    SCOPED_TRACE(falla);
    QDir(out_).removeRecursively();
    QDir().mkpath(out_);
    OldSet();
    const auto before = Tree();
    THooks hooks;
    int renames = 0;
    OutputSet::FileOpHookForTests = [&](OutputSet::FileOp op, const QString&, const QString&) {
      return op == OutputSet::FileOp::Rename && ++renames == falla ? EPERM : 0;
    };
    QString m;
    bool incompleta = false;
    {
      OutputSet s(out_);
      try {
        CommitNewSet(s);
        ADD_FAILURE() << "no error";
      } catch (const generator::EConfirmacionIncompleta& e) {
        incompleta = true;
        m = e.Message();
      } catch (const rtl::EInOutError& e) {
        m = e.Message();
      }
    }
    OutputSet::FileOpHookForTests = nullptr;
    // Rename 1 puts the journal in place, rename 2 the record that says a commit goes on.
    if (falla <= 2) {
      EXPECT_FALSE(incompleta) << m.toStdString();
      EXPECT_EQ(Tree(), before);
      continue;
    }
    ASSERT_TRUE(incompleta) << m.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out_ + kJournal));
    EXPECT_TRUE(
        m.endsWith(QStringLiteral("la próxima corrida termina la confirmación (ZNmDelvo.commit).")))
        << m.toStdString();
    const auto parte = [&](const QString& que) {
      const qsizetype i = m.indexOf(que, 0, Qt::CaseInsensitive);
      return i < 0 ? QString() : m.mid(i + que.size()).section(u';', 0, 0);
    };
    const QString reemplazados = parte(QStringLiteral("Se reemplazaron "));
    const QString pendientes = parte(QStringLiteral("quedan por reemplazar "));
    for (const auto& [name, bytes] : nuevo) {
      const QByteArray ahora = testsupport::ReadAll(out_ + name);
      const bool esNuevo = ahora == bytes;
      EXPECT_EQ(reemplazados.split(QStringLiteral(", ")).contains(name), esNuevo && name != kRecord)
          << name.toStdString() << "\n"
          << m.toStdString();
      if (!esNuevo || name == kRecord)
        EXPECT_TRUE(pendientes.split(QStringLiteral(", ")).contains(name))
            << name.toStdString() << "\n"
            << m.toStdString();
    }
    // A reader that checks the record first is told a commit goes on.
    EXPECT_TRUE(testsupport::ReadAll(out_ + kRecord).contains("\"confirmando\""));
    EXPECT_TRUE(generator::VerificarCarpeta(out_).join(u'\n').contains(
        QStringLiteral("Confirmación en curso")));
    // The next run finishes it.
    { OutputSet next(out_); }
    EXPECT_FALSE(QFileInfo::exists(out_ + kJournal));
    for (const auto& [name, bytes] : nuevo) EXPECT_EQ(testsupport::ReadAll(out_ + name), bytes);
  }
}

// A staged file that disappears while the renames go on is a failure that says so, never a
// file skipped in silence.
TEST_F(OutputSetFolder, AStagedFileMissingAtItsRenameFailsTheCommit) {
  OldSet();
  THooks hooks;
  OutputSet::FileOpHookForTests = [&](OutputSet::FileOp op, const QString&, const QString& b) {
    if (op == OutputSet::FileOp::Rename && b == kNomina) {
      for (const QString& t : QDir(out_).entryList({kErr + QStringLiteral(".znm-*.tmp")}))
        QFile::remove(out_ + t);
    }
    return 0;
  };
  OutputSet s(out_);
  const QString m = Message([&] { CommitNewSet(s); });
  EXPECT_TRUE(m.startsWith(QStringLiteral("Falta el archivo temporal ZNmDelvo.Err.znm-")))
      << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("quedan por reemplazar ZNmDelvo.Err, ZNmDelvo.json")))
      << m.toStdString();
  EXPECT_EQ(testsupport::ReadAll(out_ + kErr), QByteArray("old ZNmDelvo.Err"));
  EXPECT_TRUE(QFileInfo::exists(out_ + kJournal));
}

// The files of a folder are read as a folder of others may hold them: a FIFO, a symlink to
// an endless device, a file far larger than its kind; never a hang, never all of memory.
TEST_F(OutputSetFolder, ReadingTheRecordAndTheFilesNeverBlocksNorFollowsALink) {
  for (const QString& name : {kRecord, kNomina}) {
    for (const char* kind : {"fifo", "zero", "large"}) {
      SCOPED_TRACE(name.toStdString() + " " + kind);
      QDir(out_).removeRecursively();
      QDir().mkpath(out_);
      Put(kRecord,
          R"({"program":"ZNmDelvo","files":[{"name":"ZNmDelvo - Nomina.txt","bytes":10,"sha256":"x","types":[]}],"outcome":{"code":"exitoso"}})");
      QFile::remove(out_ + name);
      if (QLatin1String(kind) == QLatin1String("fifo"))
        ASSERT_EQ(::mkfifo(QFile::encodeName(out_ + name).constData(), 0644), 0);
      else if (QLatin1String(kind) == QLatin1String("zero"))
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), out_ + name));
      else {
        Put(name, QByteArray());
        ASSERT_EQ(::truncate(QFile::encodeName(out_ + name).constData(), 64ll << 20), 0);
      }
      const QStringList d = generator::VerificarCarpeta(out_);
      ASSERT_FALSE(d.isEmpty());
      const QString todo = d.join(u'\n');
      if (QLatin1String(kind) == QLatin1String("large"))
        EXPECT_TRUE(todo.contains(QStringLiteral("mide 67108864 bytes"))) << todo.toStdString();
      else
        EXPECT_TRUE(todo.contains(name + QStringLiteral(": no es un archivo común")))
            << todo.toStdString();
      QString falla;
      if (name == kRecord) EXPECT_FALSE(generator::LeerRegistroCorrida(out_, &falla));
    }
  }
}

}  // namespace
