/*
 * Builds typed column parts away from the dataset and holds the tables that map a reader's text
 * codes to the dataset's. Reset must shape a block before cells go in; each push function then
 * appends one value or refuses it with the column untouched, so the caller can still send it
 * another way.
 */
#include "platform/data/LoadBlock.h"

namespace data {

void TLoadBlock::Reset(const std::vector<TFieldType>& types, const std::vector<int>& sizes,
                       std::size_t rows) {
  columns_.clear();
  columns_.reserve(types.size());
  for (std::size_t c = 0; c < types.size(); ++c) {
    // With three types and two sizes, the third column gets size 0.
    columns_.emplace_back(types[c], c < sizes.size() ? sizes[c] : 0);
    columns_.back().Reserve(rows);
  }
  newTexts.assign(types.size(), {});
}

// Both indices must be non-negative. A later call that grows the tables can invalidate a reference
// returned earlier.
std::vector<std::uint32_t>& TLoadCodes::Of(int source, int column) {
  if (codes_.size() <= static_cast<std::size_t>(source))
    codes_.resize(static_cast<std::size_t>(source) + 1);
  auto& columns = codes_[static_cast<std::size_t>(source)];
  if (columns.size() <= static_cast<std::size_t>(column))
    columns.resize(static_cast<std::size_t>(column) + 1);
  return columns[static_cast<std::size_t>(column)];
}

namespace detail {

bool PushIntegerAsIs(Column& col, std::int64_t value) {
  switch (col.Type()) {
    case TFieldType::ShortInt:
      // The type is signed here: 127 is stored, 128 is refused.
      if (value < -128 || value > 127) return false;
      break;
    case TFieldType::SmallInt:
      if (value < -32768 || value > 32767) return false;
      break;
    case TFieldType::Word:
      if (value < 0 || value > 65535) return false;
      break;
    case TFieldType::Integer:
      if (value < INT32_MIN || value > INT32_MAX) return false;
      break;
    case TFieldType::LargeInt:
      break;
    case TFieldType::Float:
      col.PushF64(static_cast<double>(value));
      return true;
    default:
      // Text, date-time and other types are refused, even for a value that would fit.
      return false;
  }
  col.PushInt(value);
  return true;
}

bool PushFloatAsIs(Column& col, double value) {
  if (col.Type() != TFieldType::Float) return false;
  col.PushF64(value);
  return true;
}

bool PushDateTimeAsIs(Column& col, rtl::TDateTime value) {
  if (col.Type() != TFieldType::DateTime) return false;
  col.PushF64(value);
  return true;
}

bool PushUtf8AsIs(Column& col, const char* text, std::uint32_t bytes) {
  if (col.Kind() != StoreKind::Text) return false;
  col.PushUtf8(text, bytes);
  return true;
}

}  // namespace detail

}  // namespace data
