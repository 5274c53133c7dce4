#include "generator/OutputSet.h"

#include "generator/JournalRecords.h"
#include "generator/RunRecord.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace generator {

std::function<bool(qint64)> OutputSet::WriteHookForTests;

namespace {

const QString kLock = QStringLiteral("ZNmDelvo.lock");
const QString kJournal = QStringLiteral("ZNmDelvo.commit");

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void Fail(const QString& what, const QString& folder, int error = 0) {
  QString m = what + QStringLiteral(": ") + QDir::toNativeSeparators(folder);
  if (error != 0) m += QStringLiteral(" (") + SystemError(error) + QLatin1Char(')');
  throw rtl::EInOutError(m);
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A rename or a removal is on disk only once its folder is.
void SyncFolder(const QString& folder) {
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The names a killed run's temporary files carry.
bool IsTemporaryName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^ZNmDelvo.*\\.[A-Za-z0-9]{6}\\.tmp$"));
  return re.match(name).hasMatch();
}

void ApplyJournal(const QString& folder, const QJsonObject& journal) {
  for (const QJsonValue& v : journal.value(QStringLiteral("renames")).toArray()) {
    const QJsonObject r = v.toObject();
    const QString from = folder + r.value(QStringLiteral("from")).toString();
    const QString to = folder + r.value(QStringLiteral("to")).toString();
    // A rename already made has no source left: the journal can be applied again.
    if (!QFileInfo::exists(from)) continue;
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
      Fail(QStringLiteral("No se pudo reemplazar el archivo %1").arg(to), folder, errno);
  }
  for (const QJsonValue& v : journal.value(QStringLiteral("removes")).toArray()) {
    const QString path = folder + v.toString();
    if (::unlink(Native(path).constData()) != 0 && errno != ENOENT)
      Fail(QStringLiteral("No se pudo borrar el archivo anterior %1").arg(path), folder, errno);
  }
  SyncFolder(folder);
}

}  // namespace

OutputSet::OutputSet(const QString& folder, Mode mode) : folder_(folder), mode_(mode) {
  if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
  const QFileInfo info(folder_);
  if (folder.isEmpty() || !info.exists() || !info.isDir())
    Fail(QStringLiteral("La carpeta de salida no existe"), folder_);
  if (::access(Native(folder_).constData(), W_OK | X_OK) != 0)
    Fail(QStringLiteral("No se puede escribir en la carpeta de salida"), folder_, errno);

  const QString lockPath = folder_ + kLock;
  if (mode_ == Mode::Confirm) {
    lockFd_ = ::open(Native(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0)
      Fail(QStringLiteral("No se puede escribir en la carpeta de salida"), folder_, errno);
  } else if (QFileInfo::exists(lockPath)) {
    // A dry run writes nothing in the folder, not even the lock file, but still refuses a
    // folder another run is writing.
    lockFd_ = ::open(Native(lockPath).constData(), O_RDONLY | O_CLOEXEC);
  }
  // The system lets the lock go when the process ends, however it ends.
  if (lockFd_ >= 0 &&
      ::flock(lockFd_, (mode_ == Mode::Confirm ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    if (error == EWOULDBLOCK)
      Fail(QStringLiteral("Otra exportación está escribiendo en la carpeta de salida"), folder_);
    Fail(QStringLiteral("No se pudo bloquear la carpeta de salida"), folder_, error);
  }

  if (mode_ == Mode::DryRun) {
    QByteArray pattern = Native(QDir::tempPath() + QStringLiteral("/ZNmDelvo-ensayo-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
      Fail(QStringLiteral("No se pudo crear la carpeta temporal del ensayo"), QDir::tempPath(),
           errno);
    stagingFolder_ = QFile::decodeName(pattern) + QLatin1Char('/');
    return;
  }
  try {
    RollForward(folder_);
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden)) {
      if (IsTemporaryName(name)) QFile::remove(folder_ + name);
    }
  } catch (...) {
    ::close(lockFd_);
    throw;
  }
}

OutputSet::~OutputSet() {
  if (!committed_) Discard();
  if (!stagingFolder_.isEmpty()) QDir(stagingFolder_).removeRecursively();
  if (lockFd_ >= 0) ::close(lockFd_);
}

QStringList OutputSet::ManagedNames() {
  // The file of a type outside the table has no type name: older versions wrote one.
  return NombresArchivosPlanos() << NombreArchivoPlano(QString()) << NombreArchivoErrores()
                                 << NombreRegistroCorrida();
}

QString OutputSet::LockName() { return kLock; }
QString OutputSet::JournalName() { return kJournal; }

QString OutputSet::TempTemplate(const QString& name) const {
  return (stagingFolder_.isEmpty() ? folder_ : stagingFolder_) + name +
         QStringLiteral(".XXXXXX.tmp");
}

void OutputSet::Append(const QString& name, const QByteArray& bytes) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    auto file = std::make_unique<QTemporaryFile>(TempTemplate(name));
    file->setAutoRemove(true);
    if (!file->open())
      Fail(QStringLiteral("No se pudo crear el archivo temporal de %1").arg(name), folder_, errno);
    // A temporary file is private; the file it becomes is as readable as any the user
    // creates, so the accounting system's import can read it.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    ::fchmod(file->handle(), 0666 & ~mascara);
    it = files_.emplace(name, std::move(file)).first;
    order_ << name;
  }
  QTemporaryFile& f = *it->second;
  const bool allowed = !WriteHookForTests || WriteHookForTests(bytes.size());
  // Straight to the descriptor, past the device's buffer, which would keep the last block
  // written (tens of megabytes) alive until the file closes.
  const int error = allowed ? rtl::WriteAll(f.handle(), bytes.constData(), bytes.size()) : ENOSPC;
  if (error != 0) {
    throw rtl::EInOutError(QStringLiteral("No se pudo escribir el archivo %1 en %2: %3")
                               .arg(name, QDir::toNativeSeparators(folder_), SystemError(error)));
  }
}

QByteArray OutputSet::ReadBack(const QString& name) {
  const auto it = files_.find(name);
  if (it == files_.end()) return {};
  // Through a new handle, mapped: a large file is read back without a copy of its bytes.
  auto f = std::make_unique<QFile>(it->second->fileName());
  if (!f->open(QIODevice::ReadOnly))
    Fail(QStringLiteral("No se pudo releer el archivo %1").arg(name), folder_);
  if (f->size() == 0) return QByteArray("");
  const uchar* p = f->map(0, f->size());
  if (!p) return f->readAll();
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(p), static_cast<qsizetype>(f->size()));
  readBacks_.push_back(std::move(f));
  return bytes;
}

void OutputSet::Commit(const QString& renamedLast) {
  if (mode_ == Mode::DryRun) return;
  readBacks_.clear();  // what was read back is no longer looked at
  for (auto& [name, file] : files_) {
    if (!file->flush() || ::fsync(file->handle()) != 0)
      Fail(QStringLiteral("No se pudo guardar en disco el archivo %1").arg(name), folder_, errno);
  }

  QStringList names = order_;
  if (names.removeAll(renamedLast) > 0) names << renamedLast;
  // What would stop a rename is found before the journal decides the commit.
  for (const QString& name : names) {
    if (QFileInfo(folder_ + name).isDir())
      Fail(QStringLiteral("No se puede reemplazar %1: es una carpeta").arg(name), folder_);
  }
  QJsonArray renames;
  for (const QString& name : names) {
    renames.append(
        QJsonObject{{QStringLiteral("from"), QFileInfo(files_.at(name)->fileName()).fileName()},
                    {QStringLiteral("to"), name}});
  }
  QJsonArray removes;
  for (const QString& name : ManagedNames()) {
    if (!order_.contains(name) && QFileInfo::exists(folder_ + name)) removes.append(name);
  }
  const QJsonObject journal{{QStringLiteral("renames"), renames},
                            {QStringLiteral("removes"), removes}};

  // The journal goes in whole or not at all; once it is there, the commit is decided.
  {
    QTemporaryFile j(TempTemplate(kJournal));
    if (!j.open()) Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, errno);
    const QByteArray bytes = QJsonDocument(journal).toJson(QJsonDocument::Compact);
    const bool allowed = !WriteHookForTests || WriteHookForTests(bytes.size());
    if (!allowed || j.write(bytes) != bytes.size() || !j.flush() || ::fsync(j.handle()) != 0)
      Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, allowed ? errno : ENOSPC);
    if (::rename(Native(j.fileName()).constData(), Native(folder_ + kJournal).constData()) != 0)
      Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, errno);
    j.setAutoRemove(false);
  }
  SyncFolder(folder_);
  for (auto& [name, file] : files_) {
    file->setAutoRemove(false);
    file->close();
  }
  committed_ = true;
  ApplyJournal(folder_, journal);
  QFile::remove(folder_ + kJournal);
  SyncFolder(folder_);
  files_.clear();
}

void OutputSet::Discard() {
  readBacks_.clear();
  files_.clear();  // each temporary file removes itself
  order_.clear();
}

bool OutputSet::RollForward(const QString& folder) {
  QString dir = folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  QFile j(dir + kJournal);
  if (!j.exists()) return false;
  if (!j.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("No se pudo leer el diario de confirmación"), dir);
  const QJsonDocument doc = QJsonDocument::fromJson(j.readAll());
  j.close();
  // A journal is renamed into place whole: one that does not parse was never ours.
  if (!doc.isObject())
    Fail(QStringLiteral("El diario de confirmación %1 está dañado").arg(kJournal), dir);
  ApplyJournal(dir, doc.object());
  QFile::remove(dir + kJournal);
  SyncFolder(dir);
  return true;
}

bool OutputSet::HasPendingJournal(const QString& folder) {
  QString dir = folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return QFileInfo::exists(dir + kJournal);
}

}  // namespace generator
