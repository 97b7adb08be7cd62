/*
 * Gives Qt's accessibility layer interfaces for two hand-made controls and offers helpers for
 * names and the Enter key. Once the factory is registered, Qt calls it with an object's class name
 * when a client asks about that object, and a null result sends Qt on to its other factories. The
 * helpers stand alone and need no registration.
 */
#include "ui/widgets/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

#include "ui/widgets/paint_box.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta {
namespace {

// Made only by OurControls after its class name check, which is what makes the cast in toggle()
// valid.
class ToggleSwitchAccessible : public QAccessibleWidget {
 public:
  explicit ToggleSwitchAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

  QString text(QAccessible::Text t) const override {
    // The caption changes with the state; the name stays the on-caption, the state says the rest.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return toggle()->onText();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = toggle()->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names << toggleAction() << pressAction();
    return names;
  }

  void doAction(const QString& name) override {
    // Asked again here because a client can call an action by name without reading actionNames()
    // first.
    if (!widget()->isEnabled()) return;
    if (name == toggleAction() || name == pressAction()) {
      toggle()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == toggleAction() || name == pressAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  ToggleSwitch* toggle() const { return static_cast<ToggleSwitch*>(widget()); }
};

// The names must match the meta-object's, namespace included; after a rename the control would
// silently get Qt's plain interface.
QAccessibleInterface* OurControls(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("orvanta::ToggleSwitch")) return new ToggleSwitchAccessible(widget);
  if (className == QLatin1String("orvanta::PaintBox"))
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  return nullptr;
}

class EnterClicks : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier) {
      return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !button->isEnabled()) return false;
    // animateClick() shows the press and clicks a moment later, after this filter has returned.
    button->animateClick();
    // Eaten, so the same Enter cannot also reach a dialog's default button.
    return true;
  }
};

}  // namespace

void InstallAccessibleInterfaces() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(OurControls);
}

void SetAccessibleText(QWidget* widget, const QString& name, const QString& description) {
  if (widget == nullptr) return;
  // Only changes: each call sends an event to every accessibility client listening.
  if (widget->accessibleName() != name) widget->setAccessibleName(name);
  // An empty description leaves an earlier one in place, whereas an empty name clears the name.
  if (!description.isEmpty() && widget->accessibleDescription() != description) {
    widget->setAccessibleDescription(description);
  }
}

void NameInnerButtons(QWidget* widget, const QString& name) {
  if (widget == nullptr) return;
  // Searches nested children too, but finds only those that exist at the time of the call.
  for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
    if (button->accessibleName().isEmpty() && button->text().isEmpty()) button->setAccessibleName(name);
  }
}

void ClickOnEnter(QAbstractButton* button) {
  if (button == nullptr) return;
  // The button owns the filter, so both go together.
  button->installEventFilter(new EnterClicks(button));
}

}  // namespace orvanta
