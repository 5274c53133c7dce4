/*
 * Opens and reads files by path while refusing anything that is not a regular file. The reader
 * goes through the opener, which checks the descriptor it has just obtained and hands it over to
 * the caller to close. Failures come back as Spanish text that starts with the bare file name, and
 * the errno value lets the reader tell a missing file from one it could not open.
 */
#include "generator/FolderFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace generator {

namespace {

QString ClaseDeModo(mode_t mode) {
  // Empty means regular, so callers can test the text itself.
  if (S_ISREG(mode)) return {};
  if (S_ISLNK(mode)) return QStringLiteral("un enlace simbólico");
  if (S_ISDIR(mode)) return QStringLiteral("una carpeta");
  if (S_ISFIFO(mode)) return QStringLiteral("una tubería (FIFO)");
  if (S_ISSOCK(mode)) return QStringLiteral("un socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("un dispositivo");
  return QStringLiteral("un archivo especial");
}

QString Nombre(const QString& path) { return QFileInfo(path).fileName(); }

QString NoEsComun(const QString& path, const QString& clase) {
  return QStringLiteral("%1: no es un archivo común (es %2); no se abre").arg(Nombre(path), clase);
}

}  // namespace

QString ClaseNoComun(const QString& path) {
  // lstat describes the link itself, where stat would describe its target.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return ClaseDeModo(st.st_mode);
}

int AbrirArchivoCarpeta(const QString& path, int flags, QString& falla, int* error) {
  // Without O_NONBLOCK, opening a FIFO to read would wait for a writer. The 0644 mode counts only
  // when flags include O_CREAT.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved at once, since the lstat and string work below may overwrite errno.
    const int e = errno;
    if (error) *error = e;
    // ELOOP is what O_NOFOLLOW answers for a symlink; anything else the system says.
    const QString clase = e == ELOOP ? ClaseNoComun(path) : QString();
    falla = !clase.isEmpty() ? NoEsComun(path, clase)
                             : QStringLiteral("%1: no se puede abrir (%2)")
                                   .arg(Nombre(path), QString::fromLocal8Bit(std::strerror(e)));
    return -1;
  }
  // Checking the descriptor, not the path, means a name swapped after the open cannot change the
  // answer.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = EINVAL;
    falla = NoEsComun(path, ClaseDeModo(st.st_mode));
    ::close(fd);
    return -1;
  }
  // A regular file never blocks; what follows reads it as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

TLecturaCarpeta LeerArchivoCarpeta(const QString& path, qint64 maxBytes) {
  TLecturaCarpeta r;
  int error = 0;
  const int fd = AbrirArchivoCarpeta(path, O_RDONLY, r.Falla, &error);
  if (fd < 0) {
    // Any other error, such as EACCES, still counts as a file that exists.
    r.Existe = error != ENOENT;
    if (!r.Existe) r.Falla = Nombre(path) + QStringLiteral(": falta el archivo");
    return r;
  }
  r.Existe = true;
  struct stat st {};
  ::fstat(fd, &st);
  // With maxBytes 10, a file of 10 bytes goes on and one of 11 is refused unread.
  if (st.st_size > maxBytes) {
    r.Falla = QStringLiteral("%1: mide %2 bytes, más de los %3 que puede tener; no se lee")
                  .arg(Nombre(path))
                  .arg(static_cast<qint64>(st.st_size))
                  .arg(maxBytes);
    ::close(fd);
    return r;
  }
  // One byte more than allowed tells a file that grew while it was read.
  r.Bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
  qint64 leidos = 0;
  // read may return fewer bytes than asked, so the loop goes on until end of file, a full buffer
  // or an error.
  while (leidos < r.Bytes.size()) {
    const ssize_t n =
        ::read(fd, r.Bytes.data() + leidos, static_cast<size_t>(r.Bytes.size() - leidos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.Falla = QStringLiteral("%1: no se puede leer (%2)")
                    .arg(Nombre(path), QString::fromLocal8Bit(std::strerror(errno)));
      break;
    }
    if (n == 0) break;
    leidos += n;
  }
  ::close(fd);
  if (r.Falla.isEmpty() && leidos > maxBytes)
    r.Falla = QStringLiteral("%1: creció mientras se leía; no se lee").arg(Nombre(path));
  r.Bytes.resize(static_cast<qsizetype>(leidos));
  // Bytes read before a failure are dropped, so a caller never gets them alongside a Falla.
  if (!r.Falla.isEmpty()) r.Bytes.clear();
  return r;
}

}  // namespace generator
