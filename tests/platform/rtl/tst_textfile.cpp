// Text files: code page without byte-order mark, appending, the writers' lock, failures that
// raise, and deletion that ignores a failure.

#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFile.h"

#include "RtlTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

using rtl::ShareMode;
using rtl::TextFileWriter;

QString Scratch(const char* tag) { return testsupport::ScratchDir(QString::fromUtf8(tag)); }

// The four writes build one file that shows each way text turns into bytes, so the expected
// contents further down are read against them in order.
TEST(TextFile, WritesTheCodePageWithoutByteOrderMark) {
  const QString path = Scratch("textfile-write") + QStringLiteral("/out.txt");
  TextFileWriter w =
      TextFileWriter::Create(path, ShareMode::DenyWrite, QStringLiteral("windows-1252"));
  EXPECT_TRUE(w.IsOpen());
  EXPECT_EQ(w.Path(), path);
  w.Write(QStringLiteral("Año €1\r\n"));
  // This character has no place in windows-1252, so it is stored as a single '?'. The loss is
  // permanent: reading the file back gives '?' too.
  w.Write(QStringLiteral("中\r\n"));
  // WriteBytes puts the bytes in as they are and adds no line end, which is why "raw" and the next
  // text share a line.
  w.WriteBytes(QByteArray("raw"));
  // WriteLine adds the CR LF itself, while Write leaves line ends to its caller.
  w.WriteLine(QStringLiteral(" ñ"));
  w.Close();
  EXPECT_FALSE(w.IsOpen());
  // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
  // and the '1' of "€1" would become part of it.
  EXPECT_EQ(testsupport::ReadAll(path), QByteArray("A\xF1o \x80"
                                                   "1\r\n?\r\nraw \xF1\r\n"));
  EXPECT_EQ(rtl::ReadTextFile(path, QStringLiteral("windows-1252")),
            QStringLiteral("Año €1\r\n?\r\nraw ñ\r\n"));

  // Another code page, and the default one (the setting, Windows-1252 unless changed).
  const QString utf8 = Scratch("textfile-utf8") + QStringLiteral("/u.txt");
  TextFileWriter u = TextFileWriter::Create(utf8, ShareMode::DenyWrite, QStringLiteral("UTF-8"));
  u.Write(QStringLiteral("ñ"));
  u.Close();
  EXPECT_EQ(testsupport::ReadAll(utf8), QByteArray("\xC3\xB1"));
  // The first writer was closed above. Writing to it must raise, so text cannot be lost in
  // silence.
  EXPECT_THROW(w.Write(QStringLiteral("closed")), rtl::EInOutError);
}

TEST(TextFile, CreateEmptiesAndOpenExistingAppends) {
  const QString path = Scratch("textfile-append") + QStringLiteral("/a.txt");
  {
    TextFileWriter w = TextFileWriter::Create(path);
    // This text is longer than the "new" written by the later Create, so any part of it that was
    // not emptied would show up at the end.
    w.Write(QStringLiteral("first line that is long\r\n"));
  }  // the destructor closes
  {
    TextFileWriter w = TextFileWriter::OpenExisting(path);
    w.Write(QStringLiteral("second\r\n"));
    w.Close();
  }
  EXPECT_EQ(testsupport::ReadAll(path), QByteArray("first line that is long\r\nsecond\r\n"));
  {
    TextFileWriter w = TextFileWriter::Create(path);
    w.Write(QStringLiteral("new"));
    // A moved writer takes the file with it.
    TextFileWriter moved = std::move(w);
    // Reading the moved-from writer is intended here: it must report itself closed, since the file
    // now belongs to the other one.
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
  }
  EXPECT_EQ(testsupport::ReadAll(path), QByteArray("new"));
  const QString missing = Scratch("textfile-missing") + QStringLiteral("/none.txt");
  // Opening raises for a missing file and, as the next check shows, does not create it on the way.
  EXPECT_THROW(TextFileWriter::OpenExisting(missing), rtl::EInOutError);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(TextFile, DenyingWritersHoldsALockWhileOpen) {
  const QString path = Scratch("textfile-lock") + QStringLiteral("/l.txt");
  {
    TextFileWriter holder = TextFileWriter::Create(path, ShareMode::DenyWrite);
    holder.Write(QStringLiteral("kept"));
    // A second writer is refused and the file is left as it was.
    try {
      // Create normally empties the file, so the refusal has to come before the emptying. The
      // later check for "kept" would fail if the order were reversed.
      TextFileWriter::Create(path, ShareMode::DenyWrite);
      ADD_FAILURE() << "second writer allowed";
    } catch (const rtl::EInOutError& e) {
      EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    // Asking for no exclusion is not enough to get in: the holder's denial applies to a DenyNone
    // writer as well.
    EXPECT_THROW(TextFileWriter::OpenExisting(path, ShareMode::DenyNone), rtl::EInOutError);
    EXPECT_THROW(TextFileWriter::Create(path, ShareMode::Exclusive), rtl::EInOutError);
    // The holder is still open, so this also shows that written text reaches the file without
    // waiting for Close.
    EXPECT_EQ(testsupport::ReadAll(path), QByteArray("kept"));
    // Readers are not held back.
    EXPECT_EQ(rtl::ReadTextFile(path), QStringLiteral("kept"));

    // Another process that asks for a write lock of its own does not get it.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) {
      QProcess p;
      // The script exits with 3 when the lock is refused and 0 when it is granted; an uncaught
      // Python error gives 1, so a broken script is not taken for a refusal. The file is opened
      // 'r+' because an exclusive lockf needs a writable descriptor. POSIX record locks vanish
      // when their process closes any descriptor of the file, so running this after the reads
      // above also checks that the holder's lock outlives them.
      p.start(python, {QStringLiteral("-c"),
                       QStringLiteral("import fcntl,sys\n"
                                      "f=open(sys.argv[1],'r+')\n"
                                      "try:\n fcntl.lockf(f,fcntl.LOCK_EX|fcntl.LOCK_NB)\n"
                                      "except OSError:\n sys.exit(3)\n"
                                      "sys.exit(0)\n"),
                       path});
      ASSERT_TRUE(p.waitForFinished(20000));
      EXPECT_EQ(p.exitCode(), 3) << "another process got the lock";
    }
  }
  // Closed, the file is free again.
  TextFileWriter again = TextFileWriter::OpenExisting(path, ShareMode::DenyWrite);
  again.Write(QStringLiteral("+"));
  again.Close();
  EXPECT_EQ(testsupport::ReadAll(path), QByteArray("kept+"));

  // Writers that deny nobody share the file; a writer that denies others waits for them.
  TextFileWriter a = TextFileWriter::OpenExisting(path, ShareMode::DenyNone);
  TextFileWriter b = TextFileWriter::OpenExisting(path, ShareMode::DenyNone);
  // The refusal is an exception, raised while a and b are open.
  EXPECT_THROW(TextFileWriter::OpenExisting(path, ShareMode::DenyWrite), rtl::EInOutError);
  a.Write(QStringLiteral("a"));
  // Both writers were opened when the file held five bytes. "b" must land after "a" and not over
  // it, so each write goes to the current end of the file, not to the end seen at opening.
  b.Write(QStringLiteral("b"));
  a.Close();
  b.Close();
  EXPECT_EQ(testsupport::ReadAll(path), QByteArray("kept+ab"));
}

TEST(TextFile, FailuresRaiseTheInOutError) {
  // On Linux every write to /dev/full fails with "no space left"; where the device does not exist
  // this part is skipped.
  if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
    TextFileWriter full = TextFileWriter::Create(QStringLiteral("/dev/full"), ShareMode::DenyNone);
    try {
      // The error is expected from Write itself, not from a later Close.
      full.Write(QString(5000, QLatin1Char('x')));
      ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const rtl::EInOutError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("/dev/full"))) << e.Message().toStdString();
    }
  }
  const QString dir = Scratch("textfile-fail");
  // Create does not make missing parent folders.
  EXPECT_THROW(TextFileWriter::Create(dir + QStringLiteral("/no/such/folder/x.txt")),
               rtl::EInOutError);
  EXPECT_THROW(TextFileWriter::Create(dir), rtl::EInOutError);  // a folder
  EXPECT_THROW(rtl::ReadTextFile(dir + QStringLiteral("/missing.txt")), rtl::EInOutError);
}

TEST(TextFile, ExistenceAndQuietDeletion) {
  const QString dir = Scratch("textfile-delete");
  const QString path = dir + QStringLiteral("/d.txt");
  EXPECT_FALSE(rtl::FileExists(path));
  TextFileWriter::Create(path).Close();
  EXPECT_TRUE(rtl::FileExists(path));
  // A folder is not a file here, though the path exists.
  EXPECT_FALSE(rtl::FileExists(dir));
  EXPECT_FALSE(rtl::FileExists(QString()));
  EXPECT_TRUE(rtl::DeleteFileQuiet(path));
  EXPECT_FALSE(rtl::FileExists(path));
  // Failures are reported as false, never raised.
  EXPECT_FALSE(rtl::DeleteFileQuiet(path));
  EXPECT_FALSE(rtl::DeleteFileQuiet(dir));
  EXPECT_TRUE(QFileInfo(dir).isDir());
  EXPECT_FALSE(rtl::DeleteFileQuiet(QString()));
  // The file exists on Linux but procfs does not let it be removed, so this is a deletion that the
  // system itself refuses. Without /proc it is simply a missing file, and the answer is the same.
  EXPECT_FALSE(rtl::DeleteFileQuiet(QStringLiteral("/proc/version")));
}

}  // namespace
