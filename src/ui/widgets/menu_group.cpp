#include "ui/widgets/menu_group.h"

#include <QAction>
#include <QMenu>

namespace orvanta {

QAction* AddedItemsSeparator(QMenu* menu, const QString& name) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() && action->objectName() == name) return action;
  }
  QAction* separator = menu->addSeparator();
  separator->setObjectName(name);
  return separator;
}

}  // namespace orvanta
