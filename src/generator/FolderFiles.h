#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the files of an output folder, which is shared ground: whoever can write there can
// put a FIFO, a device or a symlink at any name. A file is opened without following a final
// symlink and without blocking, taken only when it is a regular file, and read no further
// than its kind allows.
namespace generator {

// What a file of the folder is when it is none the run can read, in the user's words
// ("un enlace simbólico", "una tubería (FIFO)", …); empty for a regular file or no file.
QString ClaseNoComun(const QString& path);

struct TLecturaCarpeta {
  bool Existe = false;  // false: there is no file of that name (Falla says so)
  QByteArray Bytes;     // the whole file when Falla is empty
  QString Falla;        // why it was not read: "<name>: …"
};

// The bytes of `path`, at most `maxBytes`: a larger file is refused, never read in part.
TLecturaCarpeta LeerArchivoCarpeta(const QString& path, qint64 maxBytes);

// Opens `path` for the flags given (O_RDONLY, O_RDWR | O_CREAT, …) with O_NOFOLLOW and
// O_NONBLOCK and checks that it is a regular file. The descriptor, or -1 with `falla` set.
int AbrirArchivoCarpeta(const QString& path, int flags, QString& falla, int* error = nullptr);

}  // namespace generator
