#include "ui/widgets/station_list_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyledItemDelegate>
#include <algorithm>

namespace orvanta {
namespace {

// The item as the style draws it, then a small play triangle at its right end when it plays.
class PlayingMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(StationListBox::kPlayingRole).toBool()) return;
    const QRect row = option.rect;
    const int side = std::max(5, row.height() - 4);
    const int left = row.right() - side - 3;
    const int top = row.top() + (row.height() - side) / 2;
    const QPolygon triangle({QPoint(left, top), QPoint(left + side * 4 / 5, top + side / 2), QPoint(left, top + side)});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(StationListBox::kPlayingMarkColour);
    painter->drawPolygon(triangle);
    painter->restore();
  }
};

}  // namespace

const QColor StationListBox::kPlayingMarkColour(165, 214, 167);

StationListBox::StationListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new PlayingMarkDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
}

int StationListBox::ItemAtPos(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (index.isValid()) return index.row();
  // Below (or beside) the items: one past the last one.
  return count();
}

void StationListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    QListWidget::mousePressEvent(event);
  } else {
    // Other buttons only take the focus; the handler decides the selection.
    setFocus(Qt::MouseFocusReason);
  }
  emit mouseDown(event->button(), event->position().toPoint());
}

void StationListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click is a press like the first.
  mousePressEvent(event);
}

}  // namespace orvanta
