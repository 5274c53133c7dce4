#include "platform/data/sql/SqliteStatement.h"

#include "platform/data/sql/SqlValues.h"
#include "platform/rtl/Exception.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace sql {

using data::TFieldType;

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

bool SqliteStatement::Prepare(sqlite3* db, const QString& text) {
  Finalize();
  caches_.clear();
  tail_error_.clear();
  db_ = db;
  const QByteArray utf8 = text.toUtf8();
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail) !=
          SQLITE_OK ||
      stmt_ == nullptr)
    return false;
  // SQLite prepares the first statement only; a second one must not be dropped unseen.
  QByteArray rest(tail ? tail : "");
  while (!rest.isEmpty() && (rest.front() == ';' || QChar::isSpace(uchar(rest.front()))))
    rest.remove(0, 1);
  if (!rest.isEmpty()) {
    Finalize();
    tail_error_ =
        QStringLiteral("Only one statement can be run at a time; found more after the first");
    return false;
  }
  return true;
}

void SqliteStatement::Finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

int SqliteStatement::ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

bool SqliteStatement::Bind(int index, const QVariant& v) {
  const int pos = index + 1;
  if (v.isNull()) return sqlite3_bind_null(stmt_, pos) == SQLITE_OK;
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
      return sqlite3_bind_int64(stmt_, pos, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
      return sqlite3_bind_double(stmt_, pos, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return sqlite3_bind_blob(stmt_, pos, b.constData(), static_cast<int>(b.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
      const QByteArray utf8 = v.toString().toUtf8();
      return sqlite3_bind_text(stmt_, pos, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    }
  }
}

void SqliteStatement::Reset() {
  // The column caches stay: a text decodes to the same value on every run.
  if (stmt_) sqlite3_reset(stmt_);
}

SqliteStatement::Step SqliteStatement::Next() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Step::Row;
    case SQLITE_DONE:
      return Step::Done;
    default:
      return Step::Error;
  }
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

QString SqliteStatement::ColumnName(int i) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString SqliteStatement::DeclaredType(int i) const {
  const char* t = sqlite3_column_decltype(stmt_, i);
  return t ? QString::fromUtf8(t) : QString();
}

int SqliteStatement::ValueType(int i) const { return sqlite3_column_type(stmt_, i); }

int SqliteStatement::Changes() const { return sqlite3_changes(db_); }

QString SqliteStatement::ErrorText() const {
  if (!tail_error_.isEmpty()) return tail_error_;
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no connection");
}

namespace {

// A quick hash of a short text, eight bytes at a time.
std::uint64_t ShortHash(const char* p, int n) {
  std::uint64_t h = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull;
  while (n > 0) {
    std::uint64_t w = 0;
    const int take = n < 8 ? n : 8;
    std::memcpy(&w, p, static_cast<size_t>(take));
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += take;
    n -= take;
  }
  return h;
}

rtl::Variant TextOf(sqlite3_value* v) {
  const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  const int n = sqlite3_value_bytes(v);
  return rtl::Variant(QString::fromUtf8(p, n));
}

}  // namespace

rtl::Variant SqliteStatement::Value(int i, TFieldType type) const {
  return ValueOf(i, type, sqlite3_column_value(stmt_, i));
}

// The value comes from sqlite3_column_value: one call into the library per value, and the
// connection is never shared between threads, so the unprotected value is safe to read.
rtl::Variant SqliteStatement::ValueOf(int i, TFieldType type, sqlite3_value* v) const {
  const int storage = sqlite3_value_type(v);
  if (storage == SQLITE_NULL) return rtl::Variant::Null();
  switch (type) {
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
    case TFieldType::Memo:
    case TFieldType::WideMemo:
      return TextOf(v);
    case TFieldType::ShortInt:
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Word: {
      if (storage == SQLITE_FLOAT) return rtl::Variant(sqlite3_value_double(v));
      if (storage != SQLITE_INTEGER) return TextOf(v);
      const sqlite3_int64 n = sqlite3_value_int64(v);
      if (type == TFieldType::SmallInt && n >= -32768 && n <= 32767)
        return rtl::Variant(static_cast<std::int16_t>(n));
      if (type != TFieldType::LargeInt && n >= std::numeric_limits<std::int32_t>::min() &&
          n <= std::numeric_limits<std::int32_t>::max())
        return rtl::Variant(static_cast<std::int32_t>(n));
      return rtl::Variant(static_cast<std::int64_t>(n));
    }
    case TFieldType::Float:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return rtl::Variant(sqlite3_value_double(v));
      return TextOf(v);
    case TFieldType::Currency:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return rtl::Variant::FromCurrency(sqlite3_value_double(v));
      return TextOf(v);
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Time: {
      rtl::TDateTime dt = 0;
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        dt = sqlite3_value_double(v);
      } else {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const QByteArrayView text(p, sqlite3_value_bytes(v));
        const bool ok = type == TFieldType::Time
                            ? (ParseIsoTime(text, dt) || ParseIsoDateTime(text, dt))
                            : ParseIsoDateTime(text, dt);
        if (!ok)
          throw rtl::EConvertError(QStringLiteral("'%1' in column %2 is not a valid date-time")
                                       .arg(QString::fromUtf8(text), ColumnName(i)));
      }
      if (type == TFieldType::Date) dt = rtl::DateOf(dt);
      if (type == TFieldType::Time) dt = rtl::TimeOf(dt);
      return rtl::Variant::FromDateTime(dt);
    }
    case TFieldType::Boolean:
      if (storage == SQLITE_INTEGER) return rtl::Variant(sqlite3_value_int64(v) != 0);
      return TextOf(v);
    case TFieldType::Blob: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(v));
      return rtl::Variant(QString::fromLatin1(p, sqlite3_value_bytes(v)));
    }
    case TFieldType::Unknown:
      break;
  }
  switch (storage) {
    case SQLITE_INTEGER:
      return rtl::Variant(static_cast<std::int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return rtl::Variant(sqlite3_value_double(v));
    default:
      return TextOf(v);
  }
}

void SqliteStatement::FetchRowInto(const std::vector<TFieldType>& types, rtl::Variant* row) {
  const int n = static_cast<int>(types.size());
  if (caches_.size() != types.size()) caches_.assign(types.size(), ColumnCache());
  for (int i = 0; i < n; ++i) {
    const TFieldType type = types[i];
    const bool cacheable = data::IsTextType(type) || type == TFieldType::DateTime;
    ColumnCache& cache = caches_[i];
    sqlite3_value* v = sqlite3_column_value(stmt_, i);
    if (!cacheable || cache.off || sqlite3_value_type(v) != SQLITE_TEXT) {
      row[i] = ValueOf(i, type, v);
      continue;
    }
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int bytes = sqlite3_value_bytes(v);
    Slot& slot = cache.entries[ShortHash(p, bytes) & (kSlots - 1)];
    ++cache.lookups;
    if (slot.used && slot.bytes.size() == static_cast<size_t>(bytes) &&
        std::memcmp(slot.bytes.data(), p, bytes) == 0) {
      ++cache.hits;
      row[i] = slot.value;
    } else {
      row[i] = ValueOf(i, type, v);
      slot.bytes.assign(p, bytes);
      slot.value = row[i];
      slot.used = true;
    }
    if (cache.lookups == 4096 && cache.hits < cache.lookups / 2) cache.off = true;
  }
}

SqliteStatement::Step SqliteStatement::ReadRest(const std::vector<TFieldType>& types,
                                                const RowSink& sink) {
  const size_t n = types.size();
  constexpr int kBatchRows = 2048;
  constexpr size_t kMaxQueued = 4;
  struct Batch {
    std::vector<rtl::Variant> values;
    int rows = 0;
  };
  std::mutex m;
  std::condition_variable cv;
  std::deque<Batch> full;
  std::vector<Batch> spare;
  bool done = false;
  bool abort = false;
  Step last = Step::Row;
  std::exception_ptr error;

  std::thread reader([&] {
    Step step = Step::Row;
    try {
      while (step == Step::Row) {
        Batch b;
        {
          std::lock_guard<std::mutex> lk(m);
          if (!spare.empty()) {
            b = std::move(spare.back());
            spare.pop_back();
          }
        }
        b.values.resize(n * kBatchRows);
        b.rows = 0;
        while (b.rows < kBatchRows && step == Step::Row) {
          FetchRowInto(types, b.values.data() + static_cast<size_t>(b.rows) * n);
          ++b.rows;
          step = Next();
        }
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return full.size() < kMaxQueued || abort; });
        if (abort) break;
        full.push_back(std::move(b));
        cv.notify_all();
      }
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lk(m);
    done = true;
    last = step;
    cv.notify_all();
  });

  std::vector<rtl::Variant> row(n);
  try {
    for (;;) {
      Batch b;
      {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return !full.empty() || done; });
        if (full.empty()) break;
        b = std::move(full.front());
        full.pop_front();
        cv.notify_all();
      }
      for (int r = 0; r < b.rows; ++r) {
        rtl::Variant* src = b.values.data() + static_cast<size_t>(r) * n;
        for (size_t c = 0; c < n; ++c) row[c] = std::move(src[c]);
        sink(row);
      }
      std::lock_guard<std::mutex> lk(m);
      spare.push_back(std::move(b));
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> lk(m);
      abort = true;
      cv.notify_all();
    }
    reader.join();
    throw;
  }
  reader.join();
  if (error) std::rethrow_exception(error);
  return last;
}

}  // namespace sql
