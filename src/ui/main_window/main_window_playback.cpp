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
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "settings/settings_file.h"
#include "ui/main_window/main_window.h"
#include "playback/buffer_fill.h"
#include "playback/error_names.h"
#include "ui/widgets/labels.h"
#include "ui/dialogs/notices.h"
#include "ui/widgets/paint_box.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
namespace {

constexpr int kBufferingTickMs = 10;  // longest block between two passes of the wait
constexpr DWORD kFilePosLow32Error = 0xFFFFFFFFu;
// A creation done within this time never shows the connecting state (no flash on a fast server).
constexpr auto kQuietConnect = std::chrono::milliseconds(20);
const QString kPauseCaption = QStringLiteral("Pause");
const QString kResumeCaption = QStringLiteral("Resume");
const QString kConnectionLostText = QStringLiteral("Connection lost: the station stopped sending.");

// Blocks in the event loop until the next event or the tick, whichever comes first, so the
// wait neither spins a core nor delays a click.
void WaitForNextEventOrTick() {
  QTimer tick;
  tick.setSingleShot(true);
  tick.start(kBufferingTickMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

// The worker fills in the result. Whichever side comes last frees the stream of an
// abandoned creation: the worker when it finishes after the abandon, else the UI.
struct TfrmMain::PendingCreate {
  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
  bool abandoned = false;
  HSTREAM handle = 0;
  AudioEngine::CreateFailure failure;
};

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
  Channel = 0;  // nothing to stop or pause while connecting
  const int play = ++playCount_;
  const int stopsBefore = stopCount_;
  ++playDepth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{playDepth_};

  HSTREAM created = 0;
  AudioEngine::CreateFailure failure;
  // A Stop, a newer Play or quitting during the connection ends this Play here.
  if (!ConnectStream(StationUrl, play, created, failure)) return;
  Channel = created;
  if (Channel == 0) {
    ReportAudioError(QStringLiteral("Error"), failure.code,
                     QString::fromStdU16String(ComposeStreamErrorDetails(
                         StationUrl.toStdU16String(), QString::fromStdString(failure.reason).toStdU16String(),
                         failure.code)));
  }
  try {
    engine_.BASS_ChannelSetAttribute(Channel, BASS_ATTRIB_VOL, Volume());
  } catch (...) {
  }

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

bool TfrmMain::PlaySuperseded(int play, int stopsBefore) const {
  return quitRequested || play != playCount_ || stopsBefore != stopCount_;
}

bool TfrmMain::ConnectStream(const QString& url, int play, HSTREAM& handle, AudioEngine::CreateFailure& failure) {
  const int stopsBefore = stopCount_;
  // Whatever is still connecting belongs to an earlier Play: this one supersedes it.
  if (!creates_.empty()) engine_.CancelPendingCreates();
  auto pending = std::make_shared<PendingCreate>();
  AudioEngine* engine = &engine_;
  std::thread worker([engine, pending, wide = url.toStdU16String()] {
    const HSTREAM h = engine->BASS_StreamCreateURL(wide.c_str(), 0, kPlayStreamFlags, nullptr, nullptr);
    const AudioEngine::CreateFailure why = h == 0 ? engine->LastCreateFailure() : AudioEngine::CreateFailure{};
    bool abandoned = false;
    {
      std::lock_guard lock(pending->mutex);
      pending->done = true;
      pending->handle = h;
      pending->failure = why;
      abandoned = pending->abandoned;
    }
    pending->doneCv.notify_all();
    if (abandoned && h != 0) engine->BASS_StreamFree(h);
    // Wakes the UI thread's wait at once.
    if (QCoreApplication* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
  });
  creates_.emplace_back(std::move(worker), pending);

  const auto isDone = [&] {
    std::lock_guard lock(pending->mutex);
    return pending->done;
  };
  {
    std::unique_lock lock(pending->mutex);
    pending->doneCv.wait_for(lock, kQuietConnect, [&] { return pending->done; });
  }
  if (!isDone()) {
    // Connecting is part of Play's wait: the window keeps running and shows it.
    const int shown = ProgressBar1->value();
    ProgressBar1->setRange(0, 0);  // busy
    if (frmWidget != nullptr) frmWidget->lblInfoW->setText(QStringLiteral("Loading: 0 %"));
    while (!isDone() && !PlaySuperseded(play, stopsBefore)) WaitForNextEventOrTick();
    ProgressBar1->setRange(0, 100);
    // After a newer Play the bar shows what that Play left; after a Stop it reads 0.
    if (play == playCount_) ProgressBar1->setValue(stopsBefore != stopCount_ ? 0 : shown);
  }

  bool ours = false;
  {
    std::lock_guard lock(pending->mutex);
    if (pending->done && !PlaySuperseded(play, stopsBefore)) {
      handle = pending->handle;
      failure = pending->failure;
      ours = true;
    } else {
      pending->abandoned = true;
      if (pending->done) handle = pending->handle;  // freed below
    }
  }
  if (!ours) {
    if (handle != 0) engine_.BASS_StreamFree(handle);
    handle = 0;
    engine_.CancelPendingCreates();
  }
  // Threads that are done are joined now; the others at the latest when the window goes.
  for (auto it = creates_.begin(); it != creates_.end();) {
    bool finished = false;
    {
      std::lock_guard lock(it->second->mutex);
      finished = it->second->done;
    }
    if (finished && it->first.joinable()) {
      it->first.join();
      it = creates_.erase(it);
    } else {
      ++it;
    }
  }
  return ours;
}

void TfrmMain::EndPendingCreates() {
  for (auto& [thread, pending] : creates_) {
    {
      std::lock_guard lock(pending->mutex);
      pending->abandoned = true;
    }
    // Repeated: a creation that had not yet begun when the engine was first asked.
    for (;;) {
      engine_.CancelPendingCreates();
      std::unique_lock lock(pending->mutex);
      if (pending->doneCv.wait_for(lock, std::chrono::milliseconds(20), [&] { return pending->done; })) break;
    }
    if (thread.joinable()) thread.join();
  }
  creates_.clear();
}

void TfrmMain::CheckStreamEnded() {
  // Play's own wait deals with what happens while it runs; a paused stream stays.
  if (Channel == 0 || playDepth_ > 0 || cmdPause->text() != kPauseCaption) return;
  if (engine_.BASS_StreamGetFilePosition(Channel, BASS_FILEPOS_CONNECTED) != kFilePosError ||
      engine_.BASS_ErrorGetCode() != BASS_ERROR_HANDLE) {
    return;
  }
  // The engine has released it: reconnecting gave up, or a stream of known length ended.
  Channel = 0;
  SetPauseCaptions(kPauseCaption);
  tmrSpectum->stop();
  RepaintSpectrumBoxes();
  ProgressBar1->setValue(0);
  lblInfo->setText(kConnectionLostText);
  if (frmWidget != nullptr) frmWidget->lblInfoW->setText(kConnectionLostText);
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
    if (frmWidget != nullptr) frmWidget->lblInfoW->setText(QStringLiteral("Loading: %1 %").arg(fill));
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
  if (frmWidget != nullptr) frmWidget->SpectreW->Refresh();
}

}  // namespace orvanta
