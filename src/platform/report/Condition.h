#pragma once

#include <QString>

#include <memory>

namespace report {

// An integer condition over the printed line, as the highlights of a memo use it:
// "(<LINE> MOD 2)<>0". Parsed once; a text that does not parse raises rtl::Exception.
class Condition {
 public:
  explicit Condition(const QString& text);
  ~Condition();
  Condition(Condition&&) noexcept;
  Condition& operator=(Condition&&) noexcept;

  bool Holds(long long line) const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace report
