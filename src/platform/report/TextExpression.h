#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace report {

// A memo's text cut once into literal runs and fields, so that a band printed for
// thousands of rows does not parse its text again.
class TextExpression {
 public:
  enum class Kind { Literal, Page, TotalPages, Date, Time, Field, Variable };
  struct Segment {
    Kind kind = Kind::Literal;
    QString text;   // literal text, variable name or source name
    QString field;  // Field: the field's name
  };

  // What the fields of an expression are given.
  struct Values {
    std::function<QString()> page;
    std::function<QString()> totalPages;
    std::function<QString()> date;
    std::function<QString()> time;
    std::function<QString(const QString& source, const QString& field)> field;
    std::function<QString(const QString& name)> variable;
  };

  explicit TextExpression(const QString& text = {});

  const std::vector<Segment>& Segments() const { return segments_; }
  bool IsConstant() const;
  QString Evaluate(const Values& values) const;

 private:
  void AddLiteral(const QString& text);
  std::vector<Segment> segments_;
};

}  // namespace report
