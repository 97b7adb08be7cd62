// Playback controller: engine start-up, Play with its buffering wait, Pause/Resume, Stop and
// the volume. Everything runs on the UI thread; the wait pumps events, so the other handlers
// (another Play, Pause, Stop, Exit) can run in the middle of Play.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "settings/settings_file.h"
#include "ui/main_window.h"
#include "playback/buffer_fill.h"
#include "ui/notices.h"
#include "ui/paint_box.h"
#include "ui/widget_link.h"

namespace orvanta {
namespace {

constexpr int kBufferingTickMs = 10;  // longest block between two passes of the wait
constexpr DWORD kFilePosLow32Error = 0xFFFFFFFFu;
const QString kPauseCaption = QStringLiteral("Pause");
const QString kResumeCaption = QStringLiteral("Resume");

// Blocks in the event loop until the next event or the tick, whichever comes first, so the
// wait neither spins a core nor delays a click.
void WaitForNextEventOrTick() {
  QTimer tick;
  tick.setSingleShot(true);
  tick.start(kBufferingTickMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

bool TfrmMain::CheckEngineVersion() {
  if ((engine_.BASS_GetVersion() >> 16) != BASS_VERSION_WORD) {
    ShowNotice({nullptr,
                {},
                true,
                QStringLiteral("An incorrect version of BASS.DLL was loaded"),
                NoticeIcon::Error});
    return false;
  }
  return true;
}

bool TfrmMain::StartEngine() {
  if (!engine_.BASS_Init(-1, 44100, 0, static_cast<void*>(this), nullptr)) {
    ReportAudioError(QStringLiteral("Can't initialize device"));
    return false;
  }
  return true;
}

void TfrmMain::ConfigureEngine() {
  engine_.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  // No pre-buffering in the engine: Play's wait takes its place.
  engine_.BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
}

void TfrmMain::RestoreVolume() {
  try {
    scrlVol->setValue(Settings().ReadInteger("Orvanta", "vol", scrlVol->maximum()));  // the slider clamps
  } catch (...) {
  }
}

float TfrmMain::Volume() const {
  if (scrlVol->maximum() == 0) throw std::domain_error("volume slider without range");
  return static_cast<float>(static_cast<double>(scrlVol->value()) / static_cast<double>(scrlVol->maximum()));
}

void TfrmMain::cmdPlayClick() {
  StopRecording();  // a recording belongs to the station it was started on
  engine_.BASS_StreamFree(Channel);
  const std::u16string url = StationUrl.toStdU16String();
  Channel = engine_.BASS_StreamCreateURL(url.c_str(), 0, kPlayStreamFlags, nullptr, nullptr);
  if (Channel == 0) ReportAudioError(QStringLiteral("Error"));
  try {
    engine_.BASS_ChannelSetAttribute(Channel, BASS_ATTRIB_VOL, Volume());
  } catch (...) {
  }

  const int stopsBefore = stopCount_;
  ++bufferingWaits;
  emit PlaybackChanged();
  BufferingWait();
  --bufferingWaits;
  // Quitting: nothing more to start.
  if (quitRequested) return;
  // A Stop during the wait has the last word: no stream, nothing running.
  if (Channel == 0 && stopCount_ != stopsBefore) {
    emit PlaybackChanged();
    return;
  }

  engine_.BASS_ChannelPlay(Channel, false);
  SetPauseCaptions(kPauseCaption);
  tmrSpectum->start();
  RepaintSpectrumBoxes();
  emit PlaybackChanged();
}

void TfrmMain::BufferingWait() {
  for (;;) {
    if (quitRequested) return;
    // Each query reads Channel afresh: a Play or Stop run by a pump may have changed it.
    const auto end = static_cast<DWORD>(engine_.BASS_StreamGetFilePosition(Channel, BASS_FILEPOS_END));
    if (end == kFilePosLow32Error) return;
    const QWORD buffered = engine_.BASS_StreamGetFilePosition(Channel, BASS_FILEPOS_BUFFER);
    const DWORD fill = BufferFillPercent(buffered, end);
    ProgressBar1->setValue(std::clamp(static_cast<int>(static_cast<std::int32_t>(fill)), 0, 100));
    QCoreApplication::processEvents();
    if (frmWidget != nullptr) SetWidgetInfo(frmWidget, QStringLiteral("Loading: %1 %").arg(fill));
    QCoreApplication::processEvents();
    if (quitRequested) return;
    if (fill > 99) return;
    if (engine_.BASS_StreamGetFilePosition(Channel, BASS_FILEPOS_CONNECTED) == 0) return;
    WaitForNextEventOrTick();
  }
}

void TfrmMain::cmdPauseClick() {
  if (cmdPause->text() == kPauseCaption && Channel != 0) {
    engine_.BASS_ChannelPause(Channel);
    SetPauseCaptions(kResumeCaption);
    tmrSpectum->stop();
  } else {
    engine_.BASS_ChannelPlay(Channel, false);
    SetPauseCaptions(kPauseCaption);
    tmrSpectum->start();
  }
  RepaintSpectrumBoxes();
  emit PlaybackChanged();
}

void TfrmMain::cmdStopClick() {
  StopRecording();
  engine_.BASS_ChannelStop(Channel);
  Channel = 0;  // created with auto-free: the engine releases it once stopped
  ++stopCount_;
  SetPauseCaptions(kPauseCaption);
  tmrSpectum->stop();
  RepaintSpectrumBoxes();
  ProgressBar1->setValue(0);
  emit PlaybackChanged();
}

void TfrmMain::scrlVolChange() {
  try {
    engine_.BASS_ChannelSetAttribute(Channel, BASS_ATTRIB_VOL, Volume());
  } catch (...) {
    ReportAudioError(QStringLiteral("Error changing volume!"));
  }
  try {
    scrlVol->setToolTip(QString::number(scrlVol->value()));
  } catch (...) {
    ReportAudioError(QStringLiteral("Error while taking hint for volume fader!"));
  }
}

void TfrmMain::SetPauseCaptions(const QString& caption) {
  cmdPause->setText(caption);
  if (popPause != nullptr) popPause->setText(caption);
}

void TfrmMain::RepaintSpectrumBoxes() {
  PaintBox1->Refresh();
  if (PaintBox* spectre = WidgetSpectre(frmWidget)) spectre->Refresh();
}

}  // namespace orvanta
