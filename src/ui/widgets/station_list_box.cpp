#include "ui/widgets/station_list_box.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace orvanta {

StationListBox::StationListBox(QWidget* parent) : QListWidget(parent) {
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
