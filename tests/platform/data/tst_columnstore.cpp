#include "platform/data/ColumnStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using data::TFieldType;
using data::detail::Column;

// A closed dataset of a million rows must give its memory back, not keep it for the next
// open: clearing a column leaves it as small as a new one, whatever kind it stores.
TEST(ColumnStore, ClearGivesTheStorageBack) {
  for (const TFieldType type : {TFieldType::SmallInt, TFieldType::LargeInt, TFieldType::Float,
                                TFieldType::Currency, TFieldType::String, TFieldType::Boolean}) {
    SCOPED_TRACE(static_cast<int>(type));
    Column column(type, 20);
    const std::size_t empty = column.MemoryBytes();
    for (int i = 0; i < 100000; ++i) {
      if (i % 7 == 0) {
        column.PushNull();
      } else if (column.Kind() == data::detail::StoreKind::Text) {
        const std::string text = "cuenta " + std::to_string(i % 500);
        column.PushUtf8(text.data(), static_cast<std::uint32_t>(text.size()));
      } else if (column.Kind() == data::detail::StoreKind::F64) {
        column.PushF64(i * 0.5);
      } else {
        column.Push(rtl::Variant(i % 2));
      }
    }
    ASSERT_GT(column.MemoryBytes(), empty + 100000 / 8);
    column.Clear();
    EXPECT_EQ(column.Rows(), 0u);
    EXPECT_EQ(column.MemoryBytes(), empty);
  }
}

}  // namespace
