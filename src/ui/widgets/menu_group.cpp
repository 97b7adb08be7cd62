/*
 * Groups later additions to a menu and sets the size of its pictures. The group's separator is
 * found again by its object name, which is the only record of the group, so callers must keep to
 * one name.
 */
#include "ui/widgets/menu_group.h"

#include <QAction>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>

namespace orvanta {
namespace {

// Based on Fusion, the base of our own look.
class MenuPictureStyle : public QProxyStyle {
 public:
  explicit MenuPictureStyle(int px) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), px_(px) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_SmallIconSize) return px_;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  int px_;
};

}  // namespace

void SetMenuIconSize(QMenu* menu, int px) {
  auto* style = new MenuPictureStyle(px);
  // setStyle() does not take ownership, so the menu is made the parent and frees the style with
  // itself.
  style->setParent(menu);
  menu->setStyle(style);
}

QAction* AddedItemsSeparator(QMenu* menu, const QString& name) {
  const QList<QAction*> actions = menu->actions();
  for (QAction* action : actions) {
    if (action->isSeparator() && action->objectName() == name) return action;
  }
  auto* separator = new QAction(menu);
  separator->setSeparator(true);
  separator->setObjectName(name);
  // Play, separator, Exit becomes Play, new separator, separator, Exit; added items then go
  // between the two separators.
  const qsizetype count = actions.size();
  // A closing item behind its own separator stays the last one.
  if (count >= 2 && !actions[count - 1]->isSeparator() && actions[count - 2]->isSeparator()) {
    menu->insertAction(actions[count - 2], separator);
  } else {
    menu->addAction(separator);
  }
  return separator;
}

void AddToAddedItems(QMenu* menu, const QString& name, QAction* action) {
  QAction* opening = AddedItemsSeparator(menu, name);
  const QList<QAction*> actions = menu->actions();
  // The group ends at the next separator, so items keep the order they were added in.
  for (qsizetype i = actions.indexOf(opening) + 1; i < actions.size(); ++i) {
    if (actions[i]->isSeparator()) {
      menu->insertAction(actions[i], action);
      return;
    }
  }
  menu->addAction(action);
}

}  // namespace orvanta
