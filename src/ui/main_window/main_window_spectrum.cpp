// Spectrum wiring: two renderers fed from one FFT buffer on every tick of tmrSpectum.
#include <QTimer>

#include "ui/main_window/main_window.h"
#include "ui/widgets/paint_box.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
namespace {
constexpr TColor kMainPen = 3308846;     // dark green
constexpr TColor kMainBack = 5287756;    // green
constexpr TColor kWidgetPen = 20401;     // dark orange
constexpr TColor kWidgetBack = 3484449;  // dark slate
}  // namespace

void TfrmMain::CreateSpectrumRenderers() {
  MainSpectrum = std::make_unique<TSpectrum>(PaintBox1->width(), PaintBox1->height());
  MainSpectrum->SetMode(0);
  MainSpectrum->SetPen(kMainPen);
  MainSpectrum->SetBackColor(kMainBack);
  CreateWidgetSpectrum();
}

void TfrmMain::CreateWidgetSpectrum() {
  if (frmWidget == nullptr || WidgetSpectrum) return;
  PaintBox* spectre = frmWidget->SpectreW;
  WidgetSpectrum = std::make_unique<TSpectrum>(spectre->width(), spectre->height());
  WidgetSpectrum->SetMode(0);
  WidgetSpectrum->SetPen(kWidgetPen);
  WidgetSpectrum->SetBackColor(kWidgetBack);
}

void TfrmMain::tmrSpectumTimer() {
  // A failing tick draws nothing more and the next one tries again.
  try {
    engine_.BASS_ChannelGetData(Channel, FFTBuffer.data(), BASS_DATA_FFT1024);
    if (!MainSpectrum) return;  // a tick during start-up, before the renderers exist
    MainSpectrum->Draw(PaintBox1, FFTBuffer, 1, 1);
    if (frmWidget != nullptr && WidgetSpectrum)
      WidgetSpectrum->Draw(frmWidget->SpectreW, FFTBuffer, 1, 1);
  } catch (...) {
  }
}

}  // namespace orvanta
