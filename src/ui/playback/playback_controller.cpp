#include "ui/playback/playback_controller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "playback/buffer_fill.h"
#include "playback/error_names.h"

namespace orvanta {
namespace {

constexpr int kBufferingTickMs = 10;  // longest block between two passes of the wait
constexpr DWORD kFilePosLow32Error = 0xFFFFFFFFu;

// Blocks in the event loop until the next event or the tick, whichever comes first, so the
// wait neither spins a core nor delays a click.
void WaitForNextEventOrTick() {
  QTimer tick;
  tick.setSingleShot(true);
  tick.start(kBufferingTickMs);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Overwrites what `found` has a value for; true when that changed anything.
bool Merge(TagDisplay& held, const TagDisplay& found) {
  bool changed = false;
  const auto take = [&changed](std::optional<std::u16string>& to, const std::optional<std::u16string>& from) {
    if (from && to != from) {
      to = from;
      changed = true;
    }
  };
  take(held.title, found.title);
  take(held.stationName, found.stationName);
  take(held.groupCaption, found.groupCaption);
  take(held.widgetStation, found.widgetStation);
  take(held.genreText, found.genreText);
  take(held.streamUrlText, found.streamUrlText);
  take(held.streamUrlHint, found.streamUrlHint);
  return changed;
}

}  // namespace

// The worker fills in the result. Whichever side comes last frees the stream of an
// abandoned creation: the worker when it finishes after the abandon, else the UI.
struct PlaybackController::PendingCreate {
  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
  bool abandoned = false;
  HSTREAM handle = 0;
  AudioEngine::CreateFailure failure;
};

PlaybackController::PlaybackController(AudioEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

PlaybackController::~PlaybackController() { EndPendingCreates(); }

PlaybackController::State PlaybackController::state() const {
  if (connecting_) return State::Connecting;
  if (channel_ == 0) return State::Stopped;
  // A Pause during the buffering wait holds the stream until Play's wait ends.
  if (pauseHeld_) return State::Paused;
  return bufferingWaits_ > 0 ? State::Buffering : State::Playing;
}

void PlaybackController::Announce() {
  emit changed();
  const State now = state();
  if (now == announced_) return;
  announced_ = now;
  emit stateChanged(now);
}

void PlaybackController::Play(const QString& url) {
  playAfterWake_.clear();  // the listener's word comes after the sleep's
  emit releasing();  // a recording belongs to the station it was started on
  engine_.BASS_StreamFree(channel_);
  channel_ = 0;  // nothing to stop or pause while connecting
  url_ = url;
  // Another stream: nothing the old one sent may be shown as this one's.
  ResetTexts();
  connecting_ = false;  // an older Play still connecting is superseded
  const int play = ++playCount_;
  const int stopsBefore = stopCount_;
  ++playDepth_;
  struct Leave {
    PlaybackController& controller;
    ~Leave() {
      if (--controller.playDepth_ == 0) emit controller.waitsOver();
    }
  } leave{*this};

  HSTREAM created = 0;
  AudioEngine::CreateFailure failure;
  // A Stop, a newer Play or quitting during the connection ends this Play here.
  if (!ConnectStream(url, play, created, failure)) return;
  channel_ = created;
  if (channel_ == 0) {
    const QString reason = QString::fromStdString(failure.reason);
    std::vector<TriedAddress> tried;
    for (const auto& attempt : failure.attempts) {
      tried.push_back({QString::fromStdString(attempt.url).toStdU16String(),
                       QString::fromStdString(attempt.reason).toStdU16String()});
    }
    ResetTexts();
    emit startFailed(failure.code, reason,
                     QString::fromStdU16String(ComposeStreamErrorDetails(
                         url.toStdU16String(), reason.toStdU16String(), failure.code, tried)));
  } else {
    ForgetTags();  // a new stream starts without the previous one's title and name
  }
  if (volume_) engine_.BASS_ChannelSetAttribute(channel_, BASS_ATTRIB_VOL, *volume_);

  ++bufferingWaits_;
  Announce();
  BufferingWait();
  --bufferingWaits_;
  // Quitting: nothing more to start.
  if (quit_) return;
  // A Stop during the wait has the last word: no stream, nothing running.
  if (channel_ == 0 && stopCount_ != stopsBefore) {
    Announce();
    return;
  }

  engine_.BASS_ChannelPlay(channel_, false);
  pauseHeld_ = false;
  running_ = true;
  Announce();
  CheckNetworkWait();
}

void PlaybackController::PrepareForSleep(bool sleeping) {
  if (sleeping) {
    if (asleep_) return;
    asleep_ = true;
    const State now = state();
    const bool wasPlaying = now == State::Playing || now == State::Buffering || now == State::Connecting;
    const QString station = url_;
    if (!wasPlaying) return;
    // Closes the connection and the device; the buffered audio goes with the stream.
    Stop();
    playAfterWake_ = station;
    CheckNetworkWait();
    return;
  }
  if (!asleep_) return;
  asleep_ = false;
  // A paused stream's connection did not live through the sleep: Resume gets a new one.
  if (channel_ != 0 && pauseHeld_) engine_.ReconnectNow(channel_);
  PlayAfterWakeWhenReady();
}

void PlaybackController::PlayAfterWakeWhenReady() {
  if (playAfterWake_.isEmpty() || asleep_ || quit_) return;
  if (!networkUp_) {
    CheckNetworkWait();
    return;
  }
  // From the event loop: Play's waits do not run inside the bus's dispatch.
  QTimer::singleShot(0, this, [this] {
    const QString station = playAfterWake_;
    if (station.isEmpty() || asleep_ || !networkUp_ || quit_) return;
    Play(station);
  });
}

void PlaybackController::SetNetworkAvailable(bool available, bool routeChanged) {
  const bool cameBack = available && !networkUp_;
  networkUp_ = available;
  engine_.SetNetworkAvailable(available);
  // Paused streams hold their attempts anyway and connect at once on Resume.
  if (available && (cameBack || routeChanged) && channel_ != 0 && !pauseHeld_) engine_.ReconnectNow(channel_);
  if (cameBack) PlayAfterWakeWhenReady();
  CheckNetworkWait();
}

void PlaybackController::CheckNetworkWait() {
  bool waiting = false;
  if (!networkUp_) {
    const bool reconnecting = channel_ != 0 && !pauseHeld_ && playDepth_ == 0 &&
                              engine_.BASS_StreamGetFilePosition(channel_, BASS_FILEPOS_CONNECTED) == 2;
    waiting = !playAfterWake_.isEmpty() || reconnecting;
  }
  if (waiting == waitingForNetwork_) return;
  waitingForNetwork_ = waiting;
  emit networkWaitChanged(waiting);
}

bool PlaybackController::PlaySuperseded(int play, int stopsBefore) const {
  return quit_ || play != playCount_ || stopsBefore != stopCount_;
}

bool PlaybackController::ConnectStream(const QString& url, int play, HSTREAM& handle,
                                       AudioEngine::CreateFailure& failure) {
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
    pending->doneCv.wait_for(lock, quietConnect_, [&] { return pending->done; });
  }
  if (!isDone()) {
    // Connecting is part of Play's wait: the event loop keeps running and shows it.
    connecting_ = true;
    emit connectingShown();
    Announce();
    while (!isDone() && !PlaySuperseded(play, stopsBefore)) WaitForNextEventOrTick();
    // Whoever connected inside this wait's pumps has finished by now.
    connecting_ = false;
    emit connectingEnded(play == playCount_, stopsBefore != stopCount_);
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
  // Threads that are done are joined now; the others at the latest when the controller goes.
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
  // Superseded: the state is what the newer command left; say so if the connecting shown ends.
  if (!ours && announced_ != state()) Announce();
  return ours;
}

void PlaybackController::EndPendingCreates() {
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

void PlaybackController::BufferingWait() {
  for (;;) {
    if (quit_) return;
    // Each query reads channel_ afresh: a Play or Stop run by a pump may have changed it.
    const auto end = static_cast<DWORD>(engine_.BASS_StreamGetFilePosition(channel_, BASS_FILEPOS_END));
    if (end == kFilePosLow32Error) return;
    const QWORD buffered = engine_.BASS_StreamGetFilePosition(channel_, BASS_FILEPOS_BUFFER);
    const DWORD fill = BufferFillPercent(buffered, end);
    emit bufferFill(fill);
    QCoreApplication::processEvents();
    emit bufferFillPumped(fill);
    QCoreApplication::processEvents();
    if (quit_) return;
    if (fill > 99) return;
    if (engine_.BASS_StreamGetFilePosition(channel_, BASS_FILEPOS_CONNECTED) == 0) return;
    WaitForNextEventOrTick();
  }
}

void PlaybackController::CheckStreamEnded() {
  // Play's own wait deals with what happens while it runs; a paused stream stays.
  if (channel_ == 0 || playDepth_ > 0 || pauseHeld_) return;
  if (engine_.BASS_StreamGetFilePosition(channel_, BASS_FILEPOS_CONNECTED) != kFilePosError ||
      engine_.BASS_ErrorGetCode() != BASS_ERROR_HANDLE) {
    return;
  }
  // The engine has released it: reconnecting gave up, or a stream of known length ended.
  channel_ = 0;
  pauseHeld_ = false;
  running_ = false;
  ResetTexts();
  emit streamLost();
  Announce();
  CheckNetworkWait();
}

void PlaybackController::TogglePause() {
  if (!pauseHeld_ && channel_ != 0) {
    engine_.BASS_ChannelPause(channel_);
    pauseHeld_ = true;
    running_ = false;
  } else {
    engine_.BASS_ChannelPlay(channel_, false);
    pauseHeld_ = false;
    running_ = true;
  }
  Announce();
  CheckNetworkWait();
}

void PlaybackController::Stop() {
  playAfterWake_.clear();
  emit releasing();
  engine_.BASS_ChannelStop(channel_);
  channel_ = 0;  // created with auto-free: the engine releases it once stopped
  ++stopCount_;
  connecting_ = false;
  pauseHeld_ = false;
  running_ = false;
  ResetTexts();
  Announce();
  CheckNetworkWait();
}

void PlaybackController::SetVolume(float volume) {
  volume_ = volume;
  engine_.BASS_ChannelSetAttribute(channel_, BASS_ATTRIB_VOL, volume);
}

void PlaybackController::Fade(float gain) {
  // The volume itself stays: only the stream's own level goes down.
  if (volume_) engine_.BASS_ChannelSetAttribute(channel_, BASS_ATTRIB_VOL, *volume_ * gain);
}

TagDisplay PlaybackController::ReadTags() const {
  // Kinds differ, so both texts stay valid side by side.
  const char* meta = engine_.BASS_ChannelGetTags(channel_, BASS_TAG_META);
  const char* headers = engine_.BASS_ChannelGetTags(channel_, BASS_TAG_ICY);
  if (headers == nullptr) headers = engine_.BASS_ChannelGetTags(channel_, BASS_TAG_HTTP);
  return ParseTags(meta, headers);
}

TagDisplay PlaybackController::PollTags() {
  const TagDisplay found = ReadTags();
  // A stream that has gone sends nothing that replaces what it sent.
  if (channel_ == 0 || !Merge(tags_, found)) return found;
  // Both are up to date before either signal goes out.
  stationName_ = tags_.stationName ? QString::fromStdU16String(*tags_.stationName) : QString();
  const QString title = tags_.title ? QString::fromStdU16String(*tags_.title) : QString();
  const bool newTitle = title != title_;
  title_ = title;
  emit tagsChanged(tags_);
  if (newTitle) emit titleChanged(title_);
  return found;
}

void PlaybackController::ForgetTags() {
  const bool hadTags = tags_.title || tags_.stationName || tags_.groupCaption || tags_.widgetStation ||
                       tags_.genreText || tags_.streamUrlText || tags_.streamUrlHint;
  const bool hadTitle = !title_.isEmpty();
  tags_ = {};
  title_.clear();
  stationName_.clear();
  if (hadTags) emit tagsChanged(tags_);
  if (hadTitle) emit titleChanged(title_);
}

void PlaybackController::ResetTexts() {
  ForgetTags();
  emit textsReset();
}

}  // namespace orvanta
