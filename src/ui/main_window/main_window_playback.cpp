// Playback in the window: engine start-up, the handlers (short forwards to the
// PlaybackController) and the widgets that show what the controller says: the Pause
// captions, the spectrum timer, the progress bar, the widget's loading text.
#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "metadata/tag_parser.h"
#include "settings/settings_file.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
bool TfrmMain::CheckEngineVersion() {
  if ((engine_.BASS_GetVersion() >> 16) != BASS_VERSION_WORD) {
    ShowNotice({nullptr, {}, true, tr("An incorrect version of BASS.DLL was loaded"), NoticeIcon::Error});
    return false;
  }
  return true;
}

bool TfrmMain::StartEngine() {
  if (!engine_.BASS_Init(-1, kEngineOutputRate, 0, static_cast<void*>(this), nullptr)) {
    ReportAudioError(tr("Can't initialize device"));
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
  // An unchanged slider does not tell the controller; it learns the volume here.
  try {
    playback.PresetVolume(Volume());
  } catch (...) {
  }
}

float TfrmMain::Volume() const {
  if (scrlVol->maximum() == 0) throw std::domain_error("volume slider without range");
  return static_cast<float>(static_cast<double>(scrlVol->value()) / static_cast<double>(scrlVol->maximum()));
}

void TfrmMain::ConnectPlayback() {
  connect(&playback, &PlaybackController::changed, this, [this] { ShowPlaybackState(); });
  // A recording belongs to the stream it was started on.
  connect(&playback, &PlaybackController::releasing, this, [this] { StopRecording(); });
  connect(&playback, &PlaybackController::connectingShown, this, [this] {
    connectingShown_.push_back(ProgressBar1->value());
    ProgressBar1->setRange(0, 0);  // busy
    ShowConnectingText();
    if (frmWidget != nullptr) frmWidget->lblInfoW->setText(tr("Loading: 0 %"));
  });
  connect(&playback, &PlaybackController::connectingEnded, this, [this](bool current, bool stopped) {
    const int shown = connectingShown_.empty() ? 0 : connectingShown_.back();
    if (!connectingShown_.empty()) connectingShown_.pop_back();
    ProgressBar1->setRange(0, 100);
    // After a newer Play the bar shows what that Play left; after a Stop it reads 0.
    if (current) ProgressBar1->setValue(stopped ? 0 : shown);
  });
  connect(&playback, &PlaybackController::bufferFill, this, [this](DWORD fill) {
    ProgressBar1->setValue(std::clamp(static_cast<int>(static_cast<std::int32_t>(fill)), 0, 100));
    if (fill <= 99) ShowConnectingText();
  });
  connect(&playback, &PlaybackController::bufferFillPumped, this, [this](DWORD fill) {
    if (frmWidget != nullptr) {
      frmWidget->lblInfoW->setText(tr("Loading: %1 %").arg(fill));
      waitTextsShown_ = true;
    }
  });
  connect(&playback, &PlaybackController::startFailed, this,
          [this](int code, const QString&, const QString& details) {
            ProgressBar1->setValue(0);  // no stream, as after Stop or the stream's end
            ReportAudioError(tr("Error"), code, details);
          });
  connect(&playback, &PlaybackController::textsReset, this, [this] { ShowNoStreamTexts(); });
  connect(&playback, &PlaybackController::waitsOver, this, [this] { EndWaitTexts(); });
  connect(&playback, &PlaybackController::streamLost, this, [this] {
    ProgressBar1->setValue(0);
    SetInfoText(tr("Connection lost: the station stopped sending."));
    if (frmWidget != nullptr)
      frmWidget->lblInfoW->setText(tr("Connection lost: the station stopped sending."));
  });
}

void TfrmMain::ShowConnectingText() {
  // A title the new stream already sent stays.
  if (lblInfo->text() == InfoDesignText()) SetInfoText(tr("Connecting…"));
  waitTextsShown_ = true;
}

void TfrmMain::EndWaitTexts() {
  // Once every Play is out of its waits, the normal texts replace "Connecting…" and "Loading".
  if (!waitTextsShown_ || playback.playing()) return;
  waitTextsShown_ = false;
  const QString title = playback.title();
  if (lblInfo->text() == tr("Connecting…")) {
    SetInfoText(title.isEmpty()
                    ? InfoDesignText()
                    : TranslateCoreText(QString::fromStdU16String(NowPlayingText(title.toStdU16String()))));
  }
  if (frmWidget != nullptr && frmWidget->lblInfoW->text().startsWith(tr("Loading: "))) {
    frmWidget->lblInfoW->setText(title.isEmpty() ? InfoDesignText() : title);
    frmWidget->evFormResize();
  }
}

void TfrmMain::ShowPlaybackState() {
  MarkPlayingStation();
  ShowBufferState();
  SetPauseCaptions(playback.pauseHeld() ? tr("Resume") : tr("Pause"));
  if (playback.running() != spectrumRunning_) {
    spectrumRunning_ = playback.running();
    if (spectrumRunning_) {
      tmrSpectum->start();
    } else {
      tmrSpectum->stop();
    }
  }
  RepaintSpectrumBoxes();
}

void TfrmMain::cmdPlayClick() {
  try {
    playback.PresetVolume(Volume());
  } catch (...) {
    playback.PresetVolume(std::nullopt);
  }
  playback.Play(StationUrl);
}

void TfrmMain::CheckStreamEnded() { playback.CheckStreamEnded(); }

void TfrmMain::cmdPauseClick() { playback.TogglePause(); }

void TfrmMain::cmdStopClick() {
  playback.Stop();
  ProgressBar1->setValue(0);
}

void TfrmMain::scrlVolChange() {
  try {
    playback.SetVolume(Volume());
  } catch (...) {
    ReportAudioError(tr("Error changing volume!"));
  }
  try {
    scrlVol->setToolTip(QString::number(scrlVol->value()));
  } catch (...) {
    ReportAudioError(tr("Error while taking hint for volume fader!"));
  }
}

void TfrmMain::SetPauseCaptions(const QString& caption) {
  cmdPause->setText(caption);
  if (popPause != nullptr) popPause->setText(caption);
}

void TfrmMain::RepaintSpectrumBoxes() {
  PaintBox1->Refresh();
  if (frmWidget != nullptr) frmWidget->SpectreW->Refresh();
}

}  // namespace orvanta
