#pragma once

#include <QHeaderView>

namespace ui {

// A grid header whose titles, when longer than their column, end in "…" at the right
// instead of being cut on both sides (Qt's own header draws them clipped); the whole
// title is the model's tooltip.
class ElidedHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit ElidedHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The text a section shows in the given width: the title or its elided form.
  QString ShownText(int logicalIndex, int width) const;
  // The width a section needs to show its whole title.
  int TitleWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace ui
