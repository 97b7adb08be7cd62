/*
 * Passes texts, refits and the spectrum box between the main window and the desktop widget, so
 * callers need not know whether the widget is compiled in. A header probe picks one of two sets of
 * the same four functions.
 */
#include "ui/widget_link.h"

#include <QLabel>

#include "ui/labels.h"
#include "ui/paint_box.h"

#if __has_include("ui/desktop_widget.h")
#include "ui/desktop_widget.h"
#define ORVANTA_HAVE_WIDGET 1
#endif

namespace orvanta {

#ifdef ORVANTA_HAVE_WIDGET
void SetWidgetInfo(TfrmWidget* widget, const QString& text) {
  if (widget != nullptr && widget->lblInfoW != nullptr) widget->lblInfoW->setText(text);
}
void SetWidgetStation(TfrmWidget* widget, const QString& text) {
  if (widget != nullptr && widget->lblStationW != nullptr) widget->lblStationW->setText(text);
}
void RefitWidget(TfrmWidget* widget) {
  if (widget != nullptr) widget->evFormResize();
}
// Callers must expect null here, also in a build that has the widget.
PaintBox* WidgetSpectre(TfrmWidget* widget) {
  return widget != nullptr ? widget->SpectreW : nullptr;
}
#else
// The desktop widget is not part of this build yet.
void SetWidgetInfo(TfrmWidget*, const QString&) {}
void SetWidgetStation(TfrmWidget*, const QString&) {}
void RefitWidget(TfrmWidget*) {}
PaintBox* WidgetSpectre(TfrmWidget*) {
  return nullptr;
}
#endif

}  // namespace orvanta
