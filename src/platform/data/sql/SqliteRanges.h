#pragma once

#include <QString>

#include <optional>

namespace sql {

// A plain one-table selection rewritten to read one range of the table's rowids: the
// statement's own condition kept whole in parentheses, "_ROWID_ BETWEEN ? AND ?" added
// after the statement's own parameters.
struct RowidRangeText {
  QString text;
  QString table;
};

// Only statements of the shape "SELECT col, col ... FROM table [WHERE condition]" qualify:
// plain (optionally qualified or aliased) columns or "*", one table, and nothing after the
// condition at its own level (no ORDER BY, GROUP BY, LIMIT, compound or DISTINCT), so that
// the ranges read together give exactly the statement's rows. Anything else gives nothing.
std::optional<RowidRangeText> RowidRangeStatement(const QString& statement);

}  // namespace sql
