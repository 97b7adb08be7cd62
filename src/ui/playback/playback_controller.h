#pragma once
// PlaybackController: the one owner of what plays. It holds the engine's stream, the
// creation threads, Play's waits (connecting, then buffering), Pause/Resume, Stop, the
// volume with the sleep timer's fade, and the stream's tags. Qt Core only, no widgets: the
// window, the desktop widget, the tray, MPRIS, the recorder and the sleep timer follow its
// signals instead of working the state out from captions or timers.
//
// Everything runs on the UI thread. Play's waits pump events, so another Play, Pause, Stop
// or quitting can arrive in the middle of a Play; the counters below tell Play that one did.
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio_engine.h"
#include "metadata/tag_parser.h"

namespace orvanta {

class PlaybackController : public QObject {
  Q_OBJECT

 public:
  enum class State { Stopped, Connecting, Buffering, Playing, Paused };
  Q_ENUM(State)

  explicit PlaybackController(AudioEngine& engine, QObject* parent = nullptr);
  ~PlaybackController() override;  // abandons and joins the creations still running

  AudioEngine& engine() { return engine_; }

  // ---- what plays ----
  State state() const;
  HSTREAM channel() const { return channel_; }
  const HSTREAM& channelRef() const { return channel_; }  // for the window's Channel
  // Pause was the last word on a stream: the next Pause resumes ("Resume" on the buttons).
  bool pauseHeld() const { return pauseHeld_; }
  // Play or Resume was the last word, even when no stream came of it (the spectrum runs).
  bool running() const { return running_; }
  // A Play is inside its waits.
  bool playing() const { return playDepth_ > 0; }
  // The address the last Play opened (what plays unless the state is Stopped).
  QString url() const { return url_; }

  // ---- commands ----
  // Frees what plays, connects to `url` off the UI thread, waits for the buffer, plays.
  void Play(const QString& url);
  // Pauses a running stream; otherwise (re)starts whatever the stream is.
  void TogglePause();
  void Stop();
  // Ends the waits for good: the program is going.
  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // How long a connect may take before the connecting state shows (20 ms; tests that are
  // not about that stage set it long, so a busy machine cannot add it).
  void setQuietConnect(std::chrono::milliseconds quiet) { quietConnect_ = quiet; }
  bool& quitFlag() { return quit_; }  // for the window's quitRequested
  // A stream the engine has released by itself (it ended for good) ends in "connection lost".
  void CheckStreamEnded();
  // Cancels and joins the creations still running (before the engine goes).
  void EndPendingCreates();

  // ---- the machine's life ----
  // The system goes to sleep (true) or has woken (false). A station that plays (or is
  // starting) is let go before the sleep, connection and device closed, and played afresh
  // at once after the wake: a new connection, nothing buffered before the sleep, the normal
  // buffering wait. Paused or stopped stays so.
  void PrepareForSleep(bool sleeping);
  // What the system says of the network. While it is down a dropped stream holds its
  // attempts; when it comes back, or the default route changes, a playing stream connects
  // afresh at once (and a wake that waited for the network plays).
  void SetNetworkAvailable(bool available, bool routeChanged = false);
  bool networkAvailable() const { return networkUp_; }
  // A station should play but waits for the network ("Waiting for the network").
  bool waitingForNetwork() const { return waitingForNetwork_; }
  // Looks again whether the stream waits for the network (the window's poll).
  void CheckNetworkWait();

  // ---- volume ----
  // The volume Play gives a new stream; nullopt: Play leaves the stream's own.
  void PresetVolume(std::optional<float> volume) { volume_ = volume; }
  // Stores and applies the volume to the stream.
  void SetVolume(float volume);
  // The sleep timer's fade: the stream at `gain` times the volume (1: undone).
  void Fade(float gain);

  // ---- tags ----
  // The stream's tags: its title from the meta text, the rest from the ICY headers, else the
  // HTTP ones. The one place they are read.
  TagDisplay ReadTags() const;
  // One poll: reads the tags, announces what changed, returns what was read.
  TagDisplay PollTags();
  const TagDisplay& tags() const { return tags_; }
  QString title() const { return title_; }
  QString stationName() const { return stationName_; }

 signals:
  // After every step of a command (a stream created, Play's wait over, Pause, Resume, Stop,
  // the stream lost), also when the state stays the same.
  void changed();
  void stateChanged(orvanta::PlaybackController::State state);
  // Before Play or Stop lets go of the stream; the stream is still there.
  void releasing();
  // Play's connecting shows (it did not finish at once) and ends. `current`: this Play is the
  // newest one; `stopped`: a Stop came during it.
  void connectingShown();
  void connectingEnded(bool current, bool stopped);
  // One pass of the buffering wait; `fill` is the percentage as computed (may exceed 100).
  // The same pass again after one pump of events: the window updates its bar at the first and
  // the desktop widget's text at the second, so what a click sees in between stays as it was.
  void bufferFill(DWORD fill);
  void bufferFillPumped(DWORD fill);
  // A Play whose stream could not be created: the engine's code, its reason and the details
  // for the message box.
  void startFailed(int code, const QString& reason, const QString& details);
  // The engine released the stream by itself.
  void streamLost();
  // The tags changed (a poll found other ones, or a new stream dropped the old ones).
  void tagsChanged(const orvanta::TagDisplay& tags);
  void titleChanged(const QString& title);
  // What the stream before sent no longer holds: a Play begins, a Stop, a start that failed,
  // the stream's end. The tags are already empty; the texts shown from them go back to their
  // designed state. Within one stream nothing is ever cleared.
  void textsReset();
  // Every Play is out of its waits (also one that ended early): what stood for the wait goes.
  void waitsOver();
  // waitingForNetwork() changed.
  void networkWaitChanged(bool waiting);

 private:
  struct PendingCreate;
  // False when a Stop, a newer Play or quitting came first (the creation is abandoned).
  bool ConnectStream(const QString& url, int play, HSTREAM& handle, AudioEngine::CreateFailure& failure);
  bool PlaySuperseded(int play, int stopsBefore) const;
  void BufferingWait();
  void Announce();  // changed(), and stateChanged() when the state differs
  void ForgetTags();
  void ResetTexts();  // ForgetTags(), then textsReset()
  void PlayAfterWakeWhenReady();

  AudioEngine& engine_;
  HSTREAM channel_ = 0;
  bool pauseHeld_ = false;
  bool running_ = false;
  bool connecting_ = false;
  std::chrono::milliseconds quietConnect_{20};  // a connect within it never shows connecting (no flash)
  bool quit_ = false;
  int bufferingWaits_ = 0;  // buffering waits running (nested Plays count each)
  int stopCount_ = 0;       // counts Stops, so Play can tell that one came during its wait
  int playDepth_ = 0;       // Plays running (nested by the waits' event pumps)
  int playCount_ = 0;       // counts Plays, so a connecting Play can tell that a newer one came
  std::vector<std::pair<std::thread, std::shared_ptr<PendingCreate>>> creates_;
  std::optional<float> volume_;
  State announced_ = State::Stopped;
  QString url_;
  QString playAfterWake_;  // the station to play once awake (and the network is up)
  bool asleep_ = false;
  bool networkUp_ = true;
  bool waitingForNetwork_ = false;
  TagDisplay tags_;  // what the stream has sent so far, each field the latest value
  QString title_;
  QString stationName_;
};

}  // namespace orvanta
