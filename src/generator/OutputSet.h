#pragma once

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QFile;
class QTemporaryFile;

namespace generator {

// A failure after the commit point: some files of the set were replaced, the journal stays
// and the next run (or `verify --repair`) finishes the commit. The message says which.
class EConfirmacionIncompleta : public rtl::EInOutError {
 public:
  using rtl::EInOutError::EInOutError;
};

// The files of one run in its output folder, handled like a transaction: the folder's lock,
// the temporary files the run writes (always new, never an existing file appended to), and
// either the commit that flushes them to disk and renames them over the previous set, or the
// discard that leaves the previous set as it was. Nothing else opens, deletes or renames an
// output file.
//
// The commit first writes a small journal of the renames it is about to make (the commit
// point); a run killed half-way through them leaves the journal, and the next run into the
// folder (which holds the lock) finishes the renames before doing anything else. While the
// renames go on, the run record says so ("confirmando"): it is replaced first by one that
// names the files about to change, and last by the new run's record, so that a reader that
// checks the record first never takes a mixture of two runs for one. Temporary files left by
// a killed run ("<name>.znm-XXXXXX.tmp", of a managed name) are removed by the next run;
// nothing else in the folder is ever touched.
class OutputSet {
 public:
  // Confirm: the run commits into the folder. DryRun: the folder is checked and its lock
  // tested, but the files are staged in a private temporary folder and nothing is written
  // in the output folder.
  enum class Mode { Confirm, DryRun };

  // Checks the folder (it must exist and be writable), takes its lock and tidies what a
  // killed run left. Raises rtl::EInOutError with the reason; nothing is changed then.
  explicit OutputSet(const QString& folder, Mode mode = Mode::Confirm);
  ~OutputSet();  // discards what was not committed and releases the lock
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // The files a run owns in its folder: the three type files, the one of an unknown type
  // that older versions wrote, the error file and the run record.
  static QStringList ManagedNames();
  static QString LockName();
  static QString JournalName();

  const QString& Folder() const { return folder_; }
  Mode CurrentMode() const { return mode_; }

  // Appends bytes to the staged file of that name (created at the first call). Every write
  // is checked: a failure raises rtl::EInOutError.
  void Append(const QString& name, const QByteArray& bytes);
  // The names staged, in the order they were first written.
  const QStringList& Staged() const { return order_; }
  // The bytes of a staged file as they are on disk, read back through a new handle. They
  // stay valid until the commit or the discard.
  QByteArray ReadBack(const QString& name);

  // Flushes every staged file to disk and puts them in place of the previous set: a file of
  // the managed set that this run did not stage is removed. The name given last is renamed
  // last (the run record). In dry-run mode nothing happens. Raises rtl::EInOutError; until
  // the journal is on disk, a failure leaves the previous set untouched.
  void Commit(const QString& renamedLast = QString());
  // Removes the staged files; the previous set stays as it was.
  void Discard();

  // Finishes a commit a killed run left half done in `folder` (called by the constructor,
  // under the lock). True when there was one.
  static bool RollForward(const QString& folder);
  // Whether a commit was left half done (for checks that take no lock).
  static bool HasPendingJournal(const QString& folder);
  // Whether this process is between a commit point and the commit's end; safe to ask from a
  // signal handler.
  static bool CommitUnderWay();

  // For tests: called before each write with the bytes about to be written; returning false
  // makes the write fail as a full disk would.
  static std::function<bool(qint64)> WriteHookForTests;
  // For tests: called before each flush to disk (the file's name, "." for the folder), each
  // rename (from, to) and each removal (the name) the set makes in the folder; an answer
  // other than 0 makes it fail with that error number.
  enum class FileOp { Sync, Rename, Remove };
  static std::function<int(FileOp, const QString&, const QString&)> FileOpHookForTests;

 private:
  QString TempTemplate(const QString& name) const;
  std::unique_ptr<QTemporaryFile> NewTemporary(const QString& name);
  void RemoveStaleTemporaries();

  QString folder_;  // ends with '/'
  Mode mode_;
  int lockFd_ = -1;
  QString stagingFolder_;  // dry run: where the files are staged
  std::map<QString, std::unique_ptr<QTemporaryFile>> files_;
  std::unique_ptr<QTemporaryFile> recordUnderWay_;  // the record that says a commit goes on
  std::vector<std::unique_ptr<QFile>> readBacks_;   // mapped for the check
  QStringList order_;
  bool committed_ = false;
};

}  // namespace generator
