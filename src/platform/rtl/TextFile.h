#pragma once

#include <QByteArray>
#include <QString>

namespace rtl {

// How an open file shares itself with other writers. POSIX has no sharing modes, so they are
// advisory locks (open-file-description locks where the system has them, else fcntl record
// locks) over the whole file, held while the file is open:
//  - DenyNone: a shared lock; other DenyNone writers may open the file, a DenyWrite or
//    Exclusive opener may not.
//  - DenyWrite: an exclusive lock; nobody else who asks for a lock may open the file.
//  - Exclusive: the same lock, named for callers that test whether a file is free.
// A program that opens the file without asking for a lock is not held back.
enum class ShareMode { DenyNone, DenyWrite, Exclusive };

// A file written as text in a code page (never with a byte-order mark). Every write is
// checked: a short write or a full disk raises EInOutError, never a silently cut file.
class TextFileWriter {
 public:
  // Creates the file, or empties an existing one once its lock is had (a file held by
  // another writer is left untouched).
  static TextFileWriter Create(const QString& path, ShareMode share = ShareMode::DenyWrite,
                               const QString& codePage = QString());
  // Opens an existing file for reading and writing; every write appends at its end.
  static TextFileWriter OpenExisting(const QString& path, ShareMode share = ShareMode::DenyWrite,
                                     const QString& codePage = QString());

  TextFileWriter(TextFileWriter&& other) noexcept;
  TextFileWriter& operator=(TextFileWriter&& other) noexcept;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  ~TextFileWriter();  // closes quietly; call Close() to see a failure

  bool IsOpen() const { return fd_ >= 0; }
  const QString& Path() const { return path_; }
  const QString& CodePage() const { return codePage_; }

  // Text in the writer's code page (an empty code page meant CurrentCodePage()).
  void Write(const QString& text);
  // The text and the CR LF that ends a line of the system's files.
  void WriteLine(const QString& text);
  void WriteBytes(const QByteArray& bytes);
  // Releases the lock and closes; raises EInOutError when the system reports a failure.
  void Close();

 private:
  TextFileWriter(int fd, QString path, QString codePage);
  static TextFileWriter Open(const QString& path, ShareMode share, const QString& codePage,
                             bool create);

  int fd_ = -1;
  QString path_;
  QString codePage_;
};

// Writes every byte to the descriptor, going on after an interrupted call. 0, or the errno
// of the failure (EIO when the system took nothing); `written` says how many went.
int WriteAll(int fd, const char* data, qsizetype size, qsizetype* written = nullptr);

// Whether a file (not a folder) of that name exists.
bool FileExists(const QString& path);
// Deletes the file; a failure (no such file, no rights) is ignored and reported as false.
bool DeleteFileQuiet(const QString& path);
// The whole file decoded in the code page (empty: CurrentCodePage()); EInOutError when it
// cannot be read.
QString ReadTextFile(const QString& path, const QString& codePage = QString());

}  // namespace rtl
