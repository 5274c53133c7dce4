#include "platform/data/sql/BatchConvert.h"

#include "platform/data/LoadBlock.h"
#include "platform/data/sql/SqlValues.h"

#include <QByteArrayView>

#include <atomic>
#include <cstring>
#include <memory>

namespace sql {

bool DateTexts::Parse(int column, data::TFieldType type, const char* text, std::uint32_t bytes,
                      rtl::TDateTime& out) {
  Cache& cache = caches_[static_cast<size_t>(column)];
  Slot* slot = nullptr;
  if (!cache.off) {
    std::uint32_t h = bytes;
    for (std::uint32_t i = 0; i < bytes; ++i) h = h * 31 + static_cast<unsigned char>(text[i]);
    slot = &cache.entries[h % cache.entries.size()];
    ++cache.lookups;
    if (slot->used && slot->bytes.size() == bytes &&
        (bytes == 0 || std::memcmp(slot->bytes.data(), text, bytes) == 0)) {
      ++cache.hits;
      out = slot->value;
      return true;
    }
    // Stamps that hardly repeat are not worth keeping.
    if (cache.lookups == 4096 && cache.hits < cache.lookups / 2) cache.off = true;
  }
  const QByteArrayView view(text, static_cast<qsizetype>(bytes));
  rtl::TDateTime dt = 0;
  const bool ok = type == data::TFieldType::Time
                      ? (ParseIsoTime(view, dt) || ParseIsoDateTime(view, dt))
                      : ParseIsoDateTime(view, dt);
  if (!ok) return false;
  if (type == data::TFieldType::Date) dt = rtl::DateOf(dt);
  if (type == data::TFieldType::Time) dt = rtl::TimeOf(dt);
  if (slot) {
    slot->bytes.assign(text, bytes);
    slot->value = dt;
    slot->used = true;
  }
  out = dt;
  return true;
}

namespace {

// What one reader thread keeps from batch to batch.
struct ReaderState {
  int source = 0;
  std::vector<data::TFieldType> types;
  std::vector<int> sizes;
  DateTexts dates;
  // Per column, the reader's dictionary of the column's texts, whole (a column holding no
  // rows; empty but for a text column).
  std::vector<data::detail::Column> dicts;
  std::vector<std::uint32_t> delivered;  // texts of each dictionary sent with a block
  // A block went wrong, or the texts are too many to keep a copy of their index per
  // reader: the rest of the reader's batches load the usual way.
  bool failed = false;
};

// Distinct texts a reader's dictionaries may hold in all.
constexpr std::size_t kMaxReaderTexts = 1u << 14;

// Cells into the parts of a block; anything but the plain typed paths is refused.
struct ToBlock {
  data::TLoadBlock& block;
  ReaderState& state;

  bool Null(int c) {
    block[c].PushNull();
    return true;
  }
  bool Integer(int c, std::int64_t v) { return data::detail::PushIntegerAsIs(block[c], v); }
  bool Float(int c, double d) { return data::detail::PushFloatAsIs(block[c], d); }
  bool DateTime(int c, rtl::TDateTime dt) { return data::detail::PushDateTimeAsIs(block[c], dt); }
  bool Utf8(int c, const char* text, std::uint32_t bytes) {
    data::detail::Column& part = block[c];
    if (part.Kind() != data::detail::StoreKind::Text) return false;
    part.PushCode(state.dicts[static_cast<size_t>(c)].CodeOfUtf8(text, bytes));
    return true;
  }
  bool Value(int, const rtl::Variant&) { return false; }
  bool BadDate(int, const char*, std::uint32_t) { return false; }
  bool NotRead(int, const char*, std::uint32_t) { return false; }
};

void Convert(ReaderState& state, SqliteBatch& b) {
  b.converted = false;
  if (state.failed) {
    b.block.reset();
    return;
  }
  if (!b.block) b.block = std::make_shared<data::TLoadBlock>();
  data::TLoadBlock& block = *b.block;
  try {
    block.Reset(state.types, state.sizes, static_cast<std::size_t>(b.rows));
    block.source = state.source;
    ToBlock to{block, state};
    b.converted = ConvertBatch(b, state.types, state.dates, to);
    // The texts met for the first time, also by a batch left to the loading thread.
    std::size_t texts = 0;
    for (std::size_t c = 0; c < state.dicts.size(); ++c) {
      const data::detail::TextDict& dict = state.dicts[c].Dict();
      for (std::uint32_t k = state.delivered[c]; k < dict.Size(); ++k)
        block.newTexts[c].push_back(dict.At(k));
      state.delivered[c] = dict.Size();
      texts += dict.Size();
    }
    if (texts > kMaxReaderTexts) {
      state.failed = true;
      data::detail::ReleaseStorage(state.dicts);
    }
  } catch (...) {
    // Left to the loading thread, which meets the same trouble where it can report it.
    state.failed = true;
    data::detail::ReleaseStorage(state.dicts);
    b.converted = false;
    b.block.reset();
    return;
  }
  // A block that is not used holds no rows.
  if (!b.converted) {
    std::vector<std::vector<QString>> texts = std::move(block.newTexts);
    block.Reset({}, {}, 0);
    block.newTexts = std::move(texts);
  }
}

}  // namespace

SqliteStatement::BatchWorkMaker ConvertOnReader(std::vector<data::TFieldType> types,
                                                std::vector<int> sizes) {
  auto readers = std::make_shared<std::atomic<int>>(0);
  return [types = std::move(types), sizes = std::move(sizes),
          readers]() -> SqliteStatement::BatchWork {
    // The thread's own state; shared only by the copies of its work.
    auto state = std::make_shared<ReaderState>();
    state->source = readers->fetch_add(1);
    state->types = types;
    state->sizes = sizes;
    state->dates.Resize(types.size());
    // The reader's dictionaries keep the texts whole: the dataset's column cuts them to
    // its size when it takes them, or keeps them whole when its load keeps the database's
    // values.
    for (std::size_t c = 0; c < types.size(); ++c) state->dicts.emplace_back(types[c], 0);
    state->delivered.assign(types.size(), 0);
    return [state](SqliteBatch& b) { Convert(*state, b); };
  };
}

}  // namespace sql
