#pragma once

// The filter language of datasets: field names (without regard to case, or in [brackets]),
// 'text' literals ('' for a quote), numbers, TRUE/FALSE, = <> < <= > >=, AND OR NOT,
// parentheses, IS NULL and IS NOT NULL. A comparison with a null side is false; values
// compare by the variant rules, and a literal compared with a field is first converted to
// the field's type (so a text literal against a date field is read as a date).

#include "platform/data/ColumnStore.h"
#include "platform/data/Field.h"

#include <QString>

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

  // The expression in a normal form: keywords raised, fields in [brackets], literals as
  // written, one blank around each operator, parentheses only where the grouping needs
  // them. It parses back to an expression that matches the same rows and prints the same.
  QString Text() const;

 private:
  const std::vector<Column>& columns_;
  std::unique_ptr<FilterNode> root_;
};

}  // namespace data::detail
