#include "generator/OutputSet.h"

#include "generator/CommitJournal.h"
#include "generator/FolderFiles.h"
#include "generator/JournalRecords.h"
#include "generator/RunRecord.h"
#include "platform/rtl/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace generator {

std::function<bool(qint64)> OutputSet::WriteHookForTests;
std::function<int(OutputSet::FileOp, const QString&, const QString&)> OutputSet::FileOpHookForTests;

namespace {

std::atomic<bool> gCommitUnderWay{false};
static_assert(std::atomic<bool>::is_always_lock_free);

const QString kLock = QStringLiteral("ZNmDelvo.lock");
const QString kJournal = QStringLiteral("ZNmDelvo.commit");

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void Fail(const QString& what, const QString& folder, int error = 0) {
  QString m = what + QStringLiteral(": ") + QDir::toNativeSeparators(folder);
  if (error != 0) m += QStringLiteral(" (") + SystemError(error) + QLatin1Char(')');
  throw rtl::EInOutError(m);
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

int Hook(OutputSet::FileOp op, const QString& a, const QString& b = QString()) {
  return OutputSet::FileOpHookForTests ? OutputSet::FileOpHookForTests(op, a, b) : 0;
}

// Every flush, rename and removal in the folder goes through these: 0 or the error number.
int SyncFile(int fd, const QString& name) {
  if (const int e = Hook(OutputSet::FileOp::Sync, name)) return e;
  return ::fsync(fd) == 0 ? 0 : errno;
}
int RenameIn(const QString& folder, const QString& from, const QString& to) {
  if (const int e = Hook(OutputSet::FileOp::Rename, from, to)) return e;
  return ::rename(Native(folder + from).constData(), Native(folder + to).constData()) == 0 ? 0
                                                                                           : errno;
}
int RemoveIn(const QString& folder, const QString& name) {
  if (const int e = Hook(OutputSet::FileOp::Remove, name)) return e;
  return ::unlink(Native(folder + name).constData()) == 0 || errno == ENOENT ? 0 : errno;
}

// A rename or a removal is on disk only once its folder is.
void SyncFolder(const QString& folder) {
  if (Hook(OutputSet::FileOp::Sync, QStringLiteral(".")) != 0) return;
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0;
}

QString Names(const QStringList& names) { return names.join(QStringLiteral(", ")); }

// What a commit that stopped at step `hecho` changed, in the user's words. A name is
// replaced once every step of it is made (the run record twice: first the one that says a
// commit goes on, last the new one).
QString WhatChanged(const TDiarioConfirmacion& diario, std::size_t hecho) {
  QStringList reemplazados, borrados, porReemplazar, porBorrar;
  for (std::size_t i = 0; i < diario.Pasos.size(); ++i) {
    const TPasoDiario& p = diario.Pasos[i];
    QStringList& lista = i < hecho ? (p.EsBorrado() ? borrados : reemplazados)
                                   : (p.EsBorrado() ? porBorrar : porReemplazar);
    if (!lista.contains(p.Hacia)) lista << p.Hacia;
  }
  for (const QString& n : porReemplazar) reemplazados.removeAll(n);
  QStringList partes;
  if (!reemplazados.isEmpty()) partes << QStringLiteral("Se reemplazaron ") + Names(reemplazados);
  if (!borrados.isEmpty()) partes << QStringLiteral("se borraron ") + Names(borrados);
  if (!porReemplazar.isEmpty())
    partes << QStringLiteral("quedan por reemplazar ") + Names(porReemplazar);
  if (!porBorrar.isEmpty()) partes << QStringLiteral("quedan por borrar ") + Names(porBorrar);
  partes << QStringLiteral("la próxima corrida termina la confirmación (%1)").arg(kJournal);
  QString texto = partes.join(QStringLiteral("; "));
  texto[0] = texto[0].toUpper();
  return texto;
}

// Makes the steps of the journal from `desde` on. In a roll-forward a rename whose
// temporary file is gone was made by the run that was killed; in a commit every staged file
// must still be there. Returns how many steps were made before a failure (raised by the
// caller with WhatChanged), or all of them.
struct TFallaPaso {
  std::size_t Hecho = 0;
  QString Motivo;
};
std::optional<TFallaPaso> ApplySteps(const QString& folder, const TDiarioConfirmacion& diario,
                                     bool rollForward) {
  const QString registro = NombreRegistroCorrida();
  for (std::size_t i = 0; i < diario.Pasos.size(); ++i) {
    const TPasoDiario& p = diario.Pasos[i];
    int error = 0;
    QString motivo;
    if (p.EsBorrado()) {
      error = RemoveIn(folder, p.Hacia);
      if (error) motivo = QStringLiteral("No se pudo borrar el archivo anterior %1").arg(p.Hacia);
    } else if (!Exists(folder + p.Desde)) {
      if (rollForward) continue;
      motivo = QStringLiteral("Falta el archivo temporal %1 de %2").arg(p.Desde, p.Hacia);
    } else {
      // The new record goes last, once everything it describes is on disk.
      if (p.Hacia == registro && i + 1 == diario.Pasos.size()) SyncFolder(folder);
      error = RenameIn(folder, p.Desde, p.Hacia);
      if (error) motivo = QStringLiteral("No se pudo reemplazar el archivo %1").arg(p.Hacia);
      // The record that says a commit goes on is on disk before any file of the set changes.
      else if (p.Hacia == registro && i == 0)
        SyncFolder(folder);
    }
    if (!motivo.isEmpty()) {
      if (error) motivo += QStringLiteral(" (") + SystemError(error) + QLatin1Char(')');
      return TFallaPaso{i, motivo};
    }
  }
  return std::nullopt;
}

[[noreturn]] void FailAfterCommitPoint(const QString& folder, const TDiarioConfirmacion& diario,
                                       const TFallaPaso& falla) {
  throw EConfirmacionIncompleta(
      QStringLiteral("%1 en %2. %3.")
          .arg(falla.Motivo, QDir::toNativeSeparators(folder), WhatChanged(diario, falla.Hecho)));
}

void FinishJournal(const QString& folder) {
  SyncFolder(folder);
  RemoveIn(folder, kJournal);
  SyncFolder(folder);
  gCommitUnderWay.store(false);
}

}  // namespace

OutputSet::OutputSet(const QString& folder, Mode mode) : folder_(folder), mode_(mode) {
  if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
  const QFileInfo info(folder_);
  if (folder.isEmpty() || !info.exists() || !info.isDir())
    Fail(QStringLiteral("La carpeta de salida no existe"), folder_);
  if (::access(Native(folder_).constData(), W_OK | X_OK) != 0)
    Fail(QStringLiteral("No se puede escribir en la carpeta de salida"), folder_, errno);

  // The lock is opened as every file of the folder is: a symlink there would make the run
  // create a file where it points, a FIFO would hold the run for good.
  const QString lockPath = folder_ + kLock;
  QString falla;
  if (mode_ == Mode::Confirm) {
    lockFd_ = AbrirArchivoCarpeta(lockPath, O_RDWR | O_CREAT, falla);
  } else if (Exists(lockPath)) {
    // A dry run writes nothing in the folder, not even the lock file, but still refuses a
    // folder another run is writing.
    lockFd_ = AbrirArchivoCarpeta(lockPath, O_RDONLY, falla);
  }
  if (!falla.isEmpty())
    throw rtl::EInOutError(
        QStringLiteral("No se puede usar el bloqueo de la carpeta de salida %1: %2")
            .arg(QDir::toNativeSeparators(folder_), falla));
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
    if (!::mkdtemp(pattern.data())) {
      if (lockFd_ >= 0) ::close(lockFd_);
      Fail(QStringLiteral("No se pudo crear la carpeta temporal del ensayo"), QDir::tempPath(),
           errno);
    }
    stagingFolder_ = QFile::decodeName(pattern) + QLatin1Char('/');
    return;
  }
  try {
    // Only under the lock: another run's temporaries are its own until it lets go.
    RollForward(folder_);
    RemoveStaleTemporaries();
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

void OutputSet::RemoveStaleTemporaries() {
  for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    struct stat st {};
    // Of the exact form a run gives its temporaries, and a file: never a user's own.
    if (!NombreDeTemporal(name).isEmpty() &&
        ::lstat(Native(folder_ + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
      RemoveIn(folder_, name);
  }
}

QStringList OutputSet::ManagedNames() {
  // The file of a type outside the table has no type name: older versions wrote one.
  return NombresArchivosPlanos() << NombreArchivoPlano(QString()) << NombreArchivoErrores()
                                 << NombreRegistroCorrida();
}

QString OutputSet::LockName() { return kLock; }
QString OutputSet::JournalName() { return kJournal; }

QString OutputSet::TempTemplate(const QString& name) const {
  return (stagingFolder_.isEmpty() ? folder_ : stagingFolder_) + PlantillaTemporal(name);
}

std::unique_ptr<QTemporaryFile> OutputSet::NewTemporary(const QString& name) {
  auto file = std::make_unique<QTemporaryFile>(TempTemplate(name));
  file->setAutoRemove(true);
  if (!file->open())
    Fail(QStringLiteral("No se pudo crear el archivo temporal de %1").arg(name), folder_, errno);
  // A temporary file is private; the file it becomes is as readable as any the user
  // creates, so the accounting system's import can read it.
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  ::fchmod(file->handle(), 0666 & ~mascara);
  return file;
}

void OutputSet::Append(const QString& name, const QByteArray& bytes) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    it = files_.emplace(name, NewTemporary(name)).first;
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
  // Through a new handle, opened as any file of the folder, mapped: a large file is read
  // back without a copy of its bytes.
  QString falla;
  const int fd = AbrirArchivoCarpeta(it->second->fileName(), O_RDONLY, falla);
  auto f = std::make_unique<QFile>();
  if (fd < 0 || !f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) ::close(fd);
    throw rtl::EInOutError(QStringLiteral("No se pudo releer el archivo %1 en %2: %3")
                               .arg(name, QDir::toNativeSeparators(folder_), falla));
  }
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

  QStringList names = order_;
  const bool withRecord = names.removeAll(renamedLast) > 0;
  QStringList removes;
  for (const QString& name : ManagedNames()) {
    if (!order_.contains(name) && Exists(folder_ + name)) removes << name;
  }
  // The run record is replaced first by one that says a commit is under way.
  if (withRecord && renamedLast == NombreRegistroCorrida()) {
    recordUnderWay_ = NewTemporary(renamedLast);
    const QByteArray bytes = RegistroConfirmacionEnCurso(names, removes);
    if (const int e = rtl::WriteAll(recordUnderWay_->handle(), bytes.constData(), bytes.size()))
      Fail(QStringLiteral("No se pudo escribir el archivo %1").arg(renamedLast), folder_, e);
  }

  std::vector<std::pair<QString, QTemporaryFile*>> staged;
  for (auto& [name, file] : files_) staged.emplace_back(name, file.get());
  if (recordUnderWay_) staged.emplace_back(renamedLast, recordUnderWay_.get());
  for (auto& [name, file] : staged) {
    if (!file->flush())
      Fail(QStringLiteral("No se pudo guardar en disco el archivo %1").arg(name), folder_, errno);
    if (const int e = SyncFile(file->handle(), QFileInfo(file->fileName()).fileName()))
      Fail(QStringLiteral("No se pudo guardar en disco el archivo %1").arg(name), folder_, e);
  }

  // What would stop a rename or a removal is found before the journal decides the commit.
  const QStringList touched = order_ + removes;
  for (const QString& name : touched) {
    const QString clase = ClaseNoComun(folder_ + name);
    // A symlink at a name of the set is replaced or removed itself, never followed.
    if (!clase.isEmpty() && clase != QLatin1String("un enlace simbólico"))
      Fail(QStringLiteral("No se puede reemplazar %1: es %2").arg(name, clase), folder_);
  }
  for (auto& [name, file] : staged) {
    if (!ClaseNoComun(file->fileName()).isEmpty() || !Exists(file->fileName()))
      Fail(QStringLiteral("Falta el archivo temporal de %1").arg(name), folder_);
  }

  TDiarioConfirmacion diario;
  auto temporal = [](const QTemporaryFile& f) { return QFileInfo(f.fileName()).fileName(); };
  if (recordUnderWay_) diario.Pasos.push_back({temporal(*recordUnderWay_), renamedLast});
  for (const QString& name : names) diario.Pasos.push_back({temporal(*files_.at(name)), name});
  for (const QString& name : removes) diario.Pasos.push_back({QString(), name});
  if (withRecord) diario.Pasos.push_back({temporal(*files_.at(renamedLast)), renamedLast});

  // The journal goes in whole or not at all; once it is there, the commit is decided.
  {
    QTemporaryFile j(TempTemplate(kJournal));
    if (!j.open()) Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, errno);
    const QByteArray bytes = diario.ToJson();
    const bool allowed = !WriteHookForTests || WriteHookForTests(bytes.size());
    if (!allowed || j.write(bytes) != bytes.size() || !j.flush())
      Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, allowed ? errno : ENOSPC);
    if (const int e = SyncFile(j.handle(), temporal(j)))
      Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, e);
    if (const int e = RenameIn(folder_, temporal(j), kJournal))
      Fail(QStringLiteral("No se pudo confirmar la salida"), folder_, e);
    j.setAutoRemove(false);
    gCommitUnderWay.store(true);
  }
  SyncFolder(folder_);
  for (auto& [name, file] : staged) {
    file->setAutoRemove(false);
    file->close();
  }
  committed_ = true;
  if (const std::optional<TFallaPaso> falla = ApplySteps(folder_, diario, false)) {
    // Nothing changed yet: the journal goes and the run fails as any run before its commit.
    if (falla->Hecho == 0 && RemoveIn(folder_, kJournal) == 0) {
      SyncFolder(folder_);
      gCommitUnderWay.store(false);
      for (auto& [name, file] : staged) file->setAutoRemove(true);
      recordUnderWay_.reset();
      Discard();
      throw rtl::EInOutError(falla->Motivo + QStringLiteral(" en ") +
                             QDir::toNativeSeparators(folder_));
    }
    files_.clear();
    recordUnderWay_.reset();
    gCommitUnderWay.store(false);  // the journal stays for the next run
    FailAfterCommitPoint(folder_, diario, *falla);
  }
  FinishJournal(folder_);
  files_.clear();
  recordUnderWay_.reset();
}

void OutputSet::Discard() {
  readBacks_.clear();
  files_.clear();  // each temporary file removes itself
  recordUnderWay_.reset();
  order_.clear();
}

bool OutputSet::RollForward(const QString& folder) {
  QString dir = folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  if (!Exists(dir + kJournal)) return false;
  const TLecturaCarpeta leido = LeerArchivoCarpeta(dir + kJournal, kMaximoDiario);
  if (!leido.Falla.isEmpty())
    throw rtl::EInOutError(
        QStringLiteral("No se pudo leer el diario de confirmación en %1: %2; no se cambió ningún "
                       "archivo")
            .arg(QDir::toNativeSeparators(dir), leido.Falla));
  QString falla;
  const std::optional<TDiarioConfirmacion> diario = LeerDiarioConfirmacion(leido.Bytes, falla);
  if (!diario) throw rtl::EInOutError(falla + QStringLiteral(": ") + QDir::toNativeSeparators(dir));
  gCommitUnderWay.store(true);
  if (const std::optional<TFallaPaso> f = ApplySteps(dir, *diario, true)) {
    gCommitUnderWay.store(false);
    FailAfterCommitPoint(dir, *diario, *f);
  }
  FinishJournal(dir);
  return true;
}

bool OutputSet::CommitUnderWay() { return gCommitUnderWay.load(); }

bool OutputSet::HasPendingJournal(const QString& folder) {
  QString dir = folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return Exists(dir + kJournal);
}

}  // namespace generator
