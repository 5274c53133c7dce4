#pragma once

// How the cells of a batch read from SQLite or libpq become a dataset's values, column by
// column; one set of rules for the loading thread and for the readers.

#include "platform/data/FieldTypes.h"
#include "platform/data/sql/SqliteStatement.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sql {

// Texts of date-times met lately, per column, with their values: a run's dates repeat.
// One per thread.
class DateTexts {
 public:
  void Resize(std::size_t columns) { caches_.resize(columns); }
  // The date-time of the text for a column of `type` (Date and Time truncated); false
  // when the text is not one.
  bool Parse(int column, data::TFieldType type, const char* text, std::uint32_t bytes,
             rtl::TDateTime& out);

 private:
  struct Slot {
    std::string bytes;
    rtl::TDateTime value = 0;
    bool used = false;
  };
  struct Cache {
    std::array<Slot, 16> entries;
    int lookups = 0;
    int hits = 0;
    bool off = false;
  };
  std::vector<Cache> caches_;
};

// Gives each cell of the batch to `to`, column after column, as the column's type asks:
// to.Null(c), to.Integer(c, v), to.Float(c, d), to.DateTime(c, dt), to.Utf8(c, text,
// bytes), to.Value(c, variant), to.BadDate(c, text, bytes) for a text of a date-time
// column that is not one, and to.NotRead(c, text, bytes) for a value its reader could not
// read as the column's type. Each answers false when it cannot take the cell; the batch then
// stops there and the answer is false.
template <class To>
bool ConvertBatch(const SqliteBatch& b, const std::vector<data::TFieldType>& types,
                  DateTexts& dates, To& to) {
  using data::TFieldType;
  using Kind = SqliteBatch::Kind;
  for (int c = 0; c < b.columns; ++c) {
    const TFieldType type = types[static_cast<size_t>(c)];
    const bool isDate = data::IsDateTimeType(type);
    for (int r = 0; r < b.rows; ++r) {
      const SqliteBatch::Cell& cell = b.At(r, c);
      bool taken = false;
      switch (cell.kind) {
        case Kind::Null:
          taken = to.Null(c);
          break;
        case Kind::Integer:
        case Kind::Float: {
          // Integers of a real column and reals of any numeric one are read as SQLite's
          // double, as the driver reads them.
          const bool integer = cell.kind == Kind::Integer;
          const double d = integer ? static_cast<double>(cell.integer) : cell.real;
          if (isDate) {
            rtl::TDateTime dt = d;
            if (type == TFieldType::Date) dt = rtl::DateOf(dt);
            if (type == TFieldType::Time) dt = rtl::TimeOf(dt);
            taken = to.DateTime(c, dt);
          } else if (type == TFieldType::Currency) {
            taken = to.Value(c, rtl::Variant::FromCurrency(d));
          } else if (type == TFieldType::Boolean) {
            taken = to.Value(c, rtl::Variant(cell.integer != 0));
          } else if (type == TFieldType::Float) {
            taken = to.Float(c, d);
          } else if (integer) {
            taken = to.Integer(c, cell.integer);
          } else {
            taken = to.Value(c, rtl::Variant(d));
          }
          break;
        }
        case Kind::Text:
          if (isDate) {
            rtl::TDateTime dt = 0;
            taken = dates.Parse(c, type, b.Bytes(cell), cell.size, dt)
                        ? to.DateTime(c, dt)
                        : to.BadDate(c, b.Bytes(cell), cell.size);
          } else {
            taken = to.Utf8(c, b.Bytes(cell), cell.size);
          }
          break;
        case Kind::NotRead:
          taken = to.NotRead(c, b.Bytes(cell), cell.size);
          break;
        case Kind::Blob:
          taken = to.Value(c, rtl::Variant(QString::fromLatin1(b.Bytes(cell),
                                                               static_cast<qsizetype>(cell.size))));
          break;
      }
      if (!taken) return false;
    }
  }
  return true;
}

// The work of a reader thread for a dataset whose result columns are of these types and
// sizes: each batch converted into its block (batch.converted) when every cell takes a
// plain typed path; a cell that needs the field's conversion, or a date text that is not
// one, leaves the batch to the loading thread, which converts it the usual way and raises
// where it must.
SqliteStatement::BatchWorkMaker ConvertOnReader(std::vector<data::TFieldType> types,
                                                std::vector<int> sizes);

}  // namespace sql
