/*
 * Shortens each title to the room its section leaves and lets the style draw it. ShownText and
 * paintSection measure alike, through the style's label rectangle, and must stay in step for the
 * reported text to match the painted one.
 */
#include "platform/ui/ElidedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace ui {

ElidedHeaderView::ElidedHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
  setTextElideMode(Qt::ElideRight);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setSectionsClickable(true);
  setHighlightSections(true);
}

QString ElidedHeaderView::ShownText(int logicalIndex, int width) const {
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  initStyleOptionForIndex(&opt, logicalIndex);
  // A header without a height yet is measured as if 20 pixels high.
  opt.rect = QRect(0, 0, width, height() > 0 ? height() : 20);
  const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
  return opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, label.width());
}

void ElidedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  initStyleOptionForIndex(&opt, logicalIndex);
  opt.rect = rect;
  const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
  // Replacing the text before drawControl leaves background, sort arrow and label to the style.
  opt.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, label.width());
  painter->save();
  style()->drawControl(QStyle::CE_Header, &opt, painter, this);
  painter->restore();
}

}  // namespace ui
