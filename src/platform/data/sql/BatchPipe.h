#pragma once

#include "platform/data/sql/SqliteStatement.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace sql {

// Rows read on a thread of their own while the calling thread loads them: the reader
// fills batches and hands them over in order; the loader gives the emptied ones back.
// A bounded number of batches waits, so a slow loader holds the reader back.
class BatchPipe {
 public:
  // On the reader's thread: the next batch to fill, cleared, for `columns` columns.
  SqliteBatch& Fresh(int columns, int rows);
  // Hands the batch from Fresh over; false once the loader has stopped (the reader then
  // only finishes what it must, such as draining its connection).
  bool Push();

  // Runs read(pipe) on a new thread and each batch it pushes through sink on this one;
  // Push gives each batch the reader's work first (the work is made on the reader's
  // thread). read's answer is returned; an exception of read or of sink reaches the
  // caller once the reader has ended (after sink failed, Push answers false).
  using Reader = std::function<SqliteStatement::Step(BatchPipe&)>;
  SqliteStatement::Step Run(const Reader& read, const SqliteStatement::BatchSink& sink,
                            const SqliteStatement::BatchWorkMaker& work = {});

 private:
  static constexpr std::size_t kMaxQueued = 16;

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<SqliteBatch> full_;
  std::vector<SqliteBatch> spare_;
  SqliteBatch filling_;
  SqliteStatement::BatchWork work_;  // the reader's own
  bool done_ = false;
  bool abort_ = false;
};

}  // namespace sql
