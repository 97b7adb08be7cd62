#include "ui/widgets/station_list_box.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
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
  // Stations are put in order by dragging them within the list.
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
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

void StationListBox::startDrag(Qt::DropActions supportedActions) {
  const QModelIndexList dragged = selectedIndexes();
  if (dragged.isEmpty()) return;
  QMimeData* data = model()->mimeData(dragged);
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(viewport()->grab(visualRect(dragged.first())));
  // The list takes nothing away after the drop, whatever action the drop reports: the move
  // itself is the station list's, which the view follows.
  drag->exec(supportedActions, Qt::MoveAction);
}

void StationListBox::dropEvent(QDropEvent* event) {
  const int from = currentRow();
  if (event->source() != this || from < 0) {
    event->ignore();
    return;
  }
  // The gap the item is dropped into: before the item under the pointer, or after it in its
  // lower half; below the last item, the end.
  const QPoint pos = event->position().toPoint();
  const QModelIndex under = indexAt(pos);
  int gap = count();
  if (under.isValid()) {
    gap = under.row();
    if (pos.y() > visualRect(under).center().y()) ++gap;
  }
  const int to = gap > from ? gap - 1 : gap;
  event->setDropAction(Qt::MoveAction);
  event->accept();
  if (to != from) emit moveRequested(from, to);
}

}  // namespace orvanta
