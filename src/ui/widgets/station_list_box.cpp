#include "ui/widgets/station_list_box.h"

#include <QMouseEvent>

namespace orvanta {

StationListBox::StationListBox(QWidget* parent) : QListWidget(parent) {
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
