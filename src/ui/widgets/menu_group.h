#pragma once
// Items added to a menu after its designed ones join one group behind one separator at the
// end, whichever feature adds them first.
#include <QString>

class QAction;
class QMenu;

namespace orvanta {

// The separator that opens the group of added items, named `name`; made at the menu's end
// on first use.
QAction* AddedItemsSeparator(QMenu* menu, const QString& name);

}  // namespace orvanta
