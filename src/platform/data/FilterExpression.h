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

// Answers kept per text of one column: a slot per dictionary code and one for null, -1
// until worked out, then 0 or 1. Codes mean the same texts while the dictionary keeps its
// stamp; a new stamp (the rows emptied) forgets every answer.
class CodeAnswers {
 public:
  // Fits the slots to the column's dictionary as it is now.
  void Fit(const Column& column);
  // The slot of the row's text, for a column Fit was given since its texts last grew.
  std::int8_t& At(const Column& column, std::uint32_t row) {
    return column.IsNull(row) ? null_ : codes_[column.CodeAt(row)];
  }
  // Fit and At together, for a single row.
  std::int8_t& Slot(const Column& column, std::uint32_t row) {
    if (stamp_ != column.Dict().Stamp() ||
        (!column.IsNull(row) && column.CodeAt(row) >= codes_.size()))
      Fit(column);
    return At(column, row);
  }

 private:
  std::uint64_t stamp_ = 0;
  std::vector<std::int8_t> codes_;
  std::int8_t null_ = -1;
};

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
  const std::vector<Column>& columns_;
  std::unique_ptr<FilterNode> root_;
  // A filter that reads one text column and nothing else gives the same answer for every
  // row of the same text (or null): each answer is worked out once, by evaluating the
  // expression on the first row met with that text, and then looked up.
  int memoColumn_ = -1;
  mutable CodeAnswers memo_;
};

}  // namespace data::detail
