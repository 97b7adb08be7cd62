#pragma once
// The few things the main window writes into the desktop widget. Each does nothing when
// `widget` is null.
#include <QString>

namespace orvanta {

class TfrmWidget;
class TSpectrumTarget;
class PaintBox;

void SetWidgetInfo(TfrmWidget* widget, const QString& text);     // lblInfoW
void SetWidgetStation(TfrmWidget* widget, const QString& text);  // lblStationW
void RefitWidget(TfrmWidget* widget);                            // evFormResize
PaintBox* WidgetSpectre(TfrmWidget* widget);                     // SpectreW, or null

}  // namespace orvanta
