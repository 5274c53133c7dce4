#pragma once

// Rows converted into typed column parts away from the dataset, on the thread that read
// them, for TDataSet::LoadBlock to append in one go.

#include "platform/data/ColumnStore.h"
#include "platform/data/FieldTypes.h"
#include "platform/rtl/DateTime.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace data {

class TLoadBlock {
 public:
  // Empty, with one column part per result column (of these types and sizes, as the
  // dataset's BeginLoad got them), room made for `rows` rows.
  void Reset(const std::vector<TFieldType>& types, const std::vector<int>& sizes, std::size_t rows);
  detail::Column& operator[](int column) { return columns_[static_cast<std::size_t>(column)]; }
  const detail::Column& operator[](int column) const {
    return columns_[static_cast<std::size_t>(column)];
  }
  int Columns() const { return static_cast<int>(columns_.size()); }

  // The reader that made the block. Its text parts hold codes of that reader's own
  // dictionaries, which grow from block to block; each block brings the texts its reader
  // added to them meanwhile (in code order), whether its rows were converted or not.
  int source = 0;
  std::vector<std::vector<QString>> newTexts;  // per column

 private:
  std::vector<detail::Column> columns_;
};

// The loading side's codes for the texts of each reader's dictionaries: per reader and
// column, the dataset column's code of each of the reader's codes. One per load.
class TLoadCodes {
 public:
  std::vector<std::uint32_t>& Of(int source, int column);
  void Clear() { detail::ReleaseStorage(codes_); }

 private:
  std::vector<std::vector<std::vector<std::uint32_t>>> codes_;
};

namespace detail {

// The typed appends of the bulk loader that need no field conversion: each adds the value
// and answers true when the column stores it as it is (an integer in its type's range, a
// double in a Float column, a date-time in a DateTime column, a text in a text column),
// and adds nothing and answers false otherwise; the value then goes through the field's
// conversion.
bool PushIntegerAsIs(Column& column, std::int64_t value);
bool PushFloatAsIs(Column& column, double value);
bool PushDateTimeAsIs(Column& column, rtl::TDateTime value);
bool PushUtf8AsIs(Column& column, const char* text, std::uint32_t bytes);

}  // namespace detail

}  // namespace data
