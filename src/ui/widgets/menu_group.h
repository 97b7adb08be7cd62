#pragma once
// Items added to a menu after its designed ones join one group behind one separator. In a
// menu that closes with a separated last item (the tray menu's Exit) the group goes before
// that separator, so the closing item stays last; elsewhere it is the menu's end.
#include <QString>

class QAction;
class QMenu;

namespace orvanta {

// The separator that opens the group of added items, named `name`; made on first use.
QAction* AddedItemsSeparator(QMenu* menu, const QString& name);
// Menus draw their pictures at `px` (the size the picture lists are drawn for), not the
// style's 16 pixels, so every row with a picture has one height.
void SetMenuIconSize(QMenu* menu, int px);
// Puts `action` at the end of the group behind `name` (made when missing).
void AddToAddedItems(QMenu* menu, const QString& name, QAction* action);

}  // namespace orvanta
