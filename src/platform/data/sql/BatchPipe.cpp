/*
 * Moves batches from a reader thread to the calling thread and recycles the emptied ones. The
 * reader alternates Fresh and Push on filling_, which it alone touches, while Run takes from
 * full_, calls the sink and refills spare_. The mutex guards both queues and the two flags; one
 * condition variable serves both directions.
 */
#include "platform/data/sql/BatchPipe.h"

#include <thread>

namespace sql {

SqliteBatch& BatchPipe::Fresh(int columns, int rows) {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  filling_.Clear();
  filling_.columns = columns;
  // Cells only grow, so a recycled batch may hold more than columns times rows.
  if (filling_.cells.size() < static_cast<size_t>(columns) * static_cast<size_t>(rows))
    filling_.cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  return filling_;
}

bool BatchPipe::Push() {
  // The work is done here while the loader has batches to take; when it waits, it gets
  // the batch as read.
  if (work_ && [&] {
        // The lock ends with this test, so the work runs without blocking the loader.
        std::lock_guard<std::mutex> lk(m_);
        return !full_.empty();
      }())
    work_(filling_);
  std::unique_lock<std::mutex> lk(m_);
  // Testing abort_ too frees a reader stuck behind 16 queued batches when the sink has thrown.
  cv_.wait(lk, [&] { return full_.size() < kMaxQueued || abort_; });
  if (abort_) return false;
  full_.push_back(std::move(filling_));
  filling_ = SqliteBatch();
  cv_.notify_all();
  return true;
}

SqliteStatement::Step BatchPipe::Run(const Reader& read, const SqliteStatement::BatchSink& sink,
                                     const SqliteStatement::BatchWorkMaker& work) {
  done_ = false;
  abort_ = false;
  SqliteStatement::Step last = SqliteStatement::Step::Error;
  std::exception_ptr error;
  std::thread reader([&] {
    try {
      work_ = work ? work() : SqliteStatement::BatchWork();
      last = read(*this);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lk(m_);
    done_ = true;
    cv_.notify_all();
  });
  try {
    for (;;) {
      SqliteBatch b;
      {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return !full_.empty() || done_; });
        // The queue is tested rather than done_, so batches pushed before the reader ended or
        // threw still reach the sink.
        if (full_.empty()) break;
        b = std::move(full_.front());
        full_.pop_front();
        cv_.notify_all();
      }
      sink(b);
      b.block.reset();  // appended: its rows are the dataset's now
      std::lock_guard<std::mutex> lk(m_);
      spare_.push_back(std::move(b));
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> lk(m_);
      abort_ = true;
      cv_.notify_all();
    }
    // The reader uses locals of this call, and destroying an unjoined thread would terminate the
    // program.
    reader.join();
    full_.clear();
    throw;
  }
  reader.join();
  if (error) std::rethrow_exception(error);
  return last;
}

}  // namespace sql
