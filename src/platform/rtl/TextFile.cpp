/*
 * Writes text files in a code page under a whole-file lock, and reads, looks up and deletes files.
 * Create and OpenExisting both go through Open, which takes the lock before it empties the file or
 * moves to its end. Text is encoded, passed to WriteBytes and pushed out by WriteAll, whose error
 * code becomes an EInOutError. The lock lives as long as the descriptor, which a single writer
 * owns; -1 marks a writer that holds none.
 */
#include "platform/rtl/TextFile.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

QString OsError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

[[noreturn]] void Raise(const QString& what, const QString& path, int err) {
  // One arg call fills all three places, so a path that itself contains "%3" is not expanded
  // again.
  throw EInOutError(QStringLiteral("%1 \"%2\": %3").arg(what, path, OsError(err)));
}

// Locks of the open file itself where the system has them: they are not lost when the
// process closes another descriptor of the same file, and two holders within one process
// exclude each other as two processes do.
bool SetWholeFileLock(int fd, short type) {
  struct flock fl;
  // Zeroing also sets l_pid to 0, which the open-file-description commands require.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  // A length of 0 means up to the end of the file however far it grows, so lines added later are
  // covered too.
  fl.l_len = 0;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  // EINVAL means the running kernel does not know the command, so the record lock below is tried.
  // Other errors, such as a lock held elsewhere, are final and stay in errno for Open to read.
  if (errno != EINVAL) return false;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
#endif
  return ::fcntl(fd, F_SETLK, &fl) == 0;
}

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

}  // namespace

TextFileWriter::TextFileWriter(int fd, QString path, QString codePage)
    : fd_(fd), path_(std::move(path)), codePage_(std::move(codePage)) {}

// The source is left with -1, so its destructor cannot close the descriptor now owned here.
TextFileWriter::TextFileWriter(TextFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      codePage_(std::move(other.codePage_)) {}

TextFileWriter& TextFileWriter::operator=(TextFileWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    codePage_ = std::move(other.codePage_);
  }
  return *this;
}

TextFileWriter::~TextFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

TextFileWriter TextFileWriter::Create(const QString& path, ShareMode share,
                                      const QString& codePage) {
  return Open(path, share, codePage, true);
}

TextFileWriter TextFileWriter::OpenExisting(const QString& path, ShareMode share,
                                            const QString& codePage) {
  return Open(path, share, codePage, false);
}

TextFileWriter TextFileWriter::Open(const QString& path, ShareMode share, const QString& codePage,
                                    bool create) {
  const QString cp = codePage.isEmpty() ? CurrentCodePage() : codePage;
  // No O_TRUNC here: a file another writer holds must not be emptied before its lock is tested.
  // An existing file is appended to: with O_APPEND every write goes to the end as it is
  // then, so writers that share the file do not write over each other's lines.
  const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : O_APPEND);
  int fd;
  do {
    fd = ::open(NativePath(path).constData(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    Raise(create ? QStringLiteral("No se pudo crear el archivo")
                 : QStringLiteral("No se pudo abrir el archivo"),
          path, errno);
  // From here the writer owns the descriptor: a throw below closes it through the destructor and
  // so drops the lock.
  TextFileWriter w(fd, path, cp);

  const short type = share == ShareMode::DenyNone ? F_RDLCK : F_WRLCK;
  if (!SetWholeFileLock(fd, type)) {
    const int err = errno;
    if (err == EACCES || err == EAGAIN) {
      throw EInOutError(QStringLiteral("El archivo \"%1\" está en uso por otro proceso (%2)")
                            .arg(path, OsError(err)));
    }
    Raise(QStringLiteral("No se pudo bloquear el archivo"), path, err);
  }

  struct stat st;
  if (::fstat(fd, &st) != 0) Raise(QStringLiteral("No se pudo abrir el archivo"), path, errno);
  if (create && S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
    Raise(QStringLiteral("No se pudo vaciar el archivo"), path, errno);
  // A failed seek matters only for a regular file; a pipe or terminal has no position to move.
  if (!create && ::lseek(fd, 0, SEEK_END) < 0 && S_ISREG(st.st_mode))
    Raise(QStringLiteral("No se pudo ir al final del archivo"), path, errno);
  return w;
}

void TextFileWriter::Write(const QString& text) { WriteBytes(EncodeText(text, codePage_)); }

void TextFileWriter::WriteLine(const QString& text) {
  // Text and line end go out in one buffer, so a line is normally a single append and the line of
  // another sharing writer does not land before its CR LF.
  QByteArray bytes = EncodeText(text, codePage_);
  bytes.append("\r\n");
  WriteBytes(bytes);
}

int WriteAll(int fd, const char* data, qsizetype size, qsizetype* written) {
  qsizetype done = 0;
  int error = 0;
  while (done < size) {
    // After a short write the loop goes on where it stopped: if 6 of 10 bytes were taken, the next
    // call offers the last 4 from data + 6.
    const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno and could repeat forever, so it ends the loop as EIO.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  if (written) *written = done;
  return error;
}

void TextFileWriter::WriteBytes(const QByteArray& bytes) {
  if (fd_ < 0) throw EInOutError(QStringLiteral("El archivo \"%1\" no está abierto").arg(path_));
  qsizetype written = 0;
  const int error = WriteAll(fd_, bytes.constData(), bytes.size(), &written);
  if (error == EIO && written < bytes.size()) {
    throw EInOutError(
        QStringLiteral("No se pudo escribir en el archivo \"%1\": se escribieron %2 de %3 bytes")
            .arg(path_, QString::number(written), QString::number(bytes.size())));
  }
  if (error != 0) Raise(QStringLiteral("No se pudo escribir en el archivo"), path_, error);
}

void TextFileWriter::Close() {
  if (fd_ < 0) return;
  // The member is cleared before closing, so the destructor does not close again after a failure
  // and a second Close() does nothing.
  const int fd = std::exchange(fd_, -1);
  // The lock goes with the descriptor.
  if (::close(fd) != 0 && errno != EINTR)
    Raise(QStringLiteral("No se pudo cerrar el archivo"), path_, errno);
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

bool DeleteFileQuiet(const QString& path) {
  if (path.isEmpty()) return false;
  return ::unlink(NativePath(path).constData()) == 0;
}

QString ReadTextFile(const QString& path, const QString& codePage) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    throw EInOutError(
        QStringLiteral("No se pudo abrir el archivo \"%1\": %2").arg(path, f.errorString()));
  }
  const QByteArray bytes = f.readAll();
  // readAll can return part of the file when it fails midway, so the error state is checked before
  // anything is decoded.
  if (f.error() != QFileDevice::NoError) {
    throw EInOutError(
        QStringLiteral("No se pudo leer el archivo \"%1\": %2").arg(path, f.errorString()));
  }
  return DecodeText(bytes, codePage.isEmpty() ? CurrentCodePage() : codePage);
}

}  // namespace rtl
