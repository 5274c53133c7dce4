#pragma once

// The filter language of datasets: field names (without regard to case, or in [brackets]),
// 'text' literals ('' for a quote), numbers, TRUE/FALSE, = <> < <= > >=, AND OR NOT,
// parentheses, IS NULL and IS NOT NULL. A comparison with a null side is false; values
// compare by the variant rules, and a literal compared with a field is first converted to
// the field's type (so a text literal against a date field is read as a date).

#include "platform/data/ColumnStore.h"
#include "platform/data/Field.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace data::detail {

struct FilterNode;

class FilterExpression {
 public:
  // fieldIndex answers a name with (column, field) or raises EDatabaseError naming it.
  using FieldResolver = std::function<std::pair<int, const TField*>(const QString& name)>;

  // Parses text; raises rtl::EDatabaseError naming the expression and what was wrong.
  FilterExpression(const QString& text, const std::vector<Column>& columns,
                   const FieldResolver& resolve);
  ~FilterExpression();

  bool Matches(std::uint32_t row) const;
  // pass[r] = Matches(r) for the rows below count, 0 for a row whose skip bit is set (skip
  // may be null); what a view rebuild asks for a million rows at once. Returns how many
  // rows pass.
  std::size_t MatchRows(std::uint32_t count, const std::vector<bool>* skip,
                        std::vector<std::uint8_t>& pass) const;

  // The expression in a normal form: keywords raised, fields in [brackets], literals as
  // written, one blank around each operator, parentheses only where the grouping needs
  // them. It parses back to an expression that matches the same rows and prints the same.
  QString Text() const;

 private:
  // A filter that reads one text column and nothing else gives the same answer for every
  // row of the same code (or null): each answer is worked out once, by evaluating the
  // expression on the first row met with that code, and then looked up. Codes mean the
  // same while the dictionary's stamp does.
  std::int8_t& MemoSlot(const Column& column, std::uint32_t row) const;

  const std::vector<Column>& columns_;
  std::unique_ptr<FilterNode> root_;
  int memoColumn_ = -1;
  mutable std::uint64_t memoStamp_ = 0;
  mutable std::vector<std::int8_t> memo_;  // per code: -1 not known yet, 0 or 1
  mutable std::int8_t memoNull_ = -1;
};

}  // namespace data::detail
