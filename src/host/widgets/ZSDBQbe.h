#pragma once

#include <QPushButton>

namespace host {

// The query-by-example button of the process forms: the user restricts the selection of
// the bound dataset through a dialog of conditions.
class TZSDBQbe : public QPushButton {
  Q_OBJECT
 public:
  explicit TZSDBQbe(QWidget* parent = nullptr);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

 private:
  int tag_ = 0;
};

}  // namespace host
