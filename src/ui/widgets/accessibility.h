#pragma once
// What a screen reader learns about our hand-made controls, and the keyboard helpers every
// window shares.
//   ToggleSwitch  a check box: its name is the on-caption, its state checked or not, and
//                 AT-SPI's "toggle"/"press" actions flip it as a click does.
//   PaintBox      a picture with a short description; its repaints send no events.
#include <QString>

class QAbstractButton;
class QWidget;

namespace orvanta {

// Registers the interfaces above with Qt; safe to call more than once.
void InstallAccessibleInterfaces();

// The name a screen reader says and, where the name is not enough, a description.
void SetAccessibleText(QWidget* widget, const QString& name, const QString& description = {});

// Names the buttons a widget makes for itself (a line edit's clear button, a table's
// corner button), which Qt leaves unnamed.
void NameInnerButtons(QWidget* widget, const QString& name);

// Enter and Return on the focused button click it, as Space does.
void ClickOnEnter(QAbstractButton* button);

}  // namespace orvanta
