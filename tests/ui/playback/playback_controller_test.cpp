// The playback controller on its own, without a window: its state table and what it signals,
// on the scripted fake engine.
#include "ui/playback/playback_controller.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_engine.h"

namespace orvanta::testing {
namespace {

using State = PlaybackController::State;
// The fake engine answers for this address, so no test here connects to anything.
const QString kUrl = QStringLiteral("http://127.0.0.1:9/a");

// Records everything the controller says, in order.
struct Listener {
  // The lambdas capture this, so a Listener has to stay where it was built while the controller
  // can still signal: don't copy or move it.
  explicit Listener(PlaybackController& controller) {
    QObject::connect(&controller, &PlaybackController::stateChanged, [this](State s) { states.push_back(s); });
    // A missing station name is recorded as an empty string, so a reset of the tags shows up in
    // the list as "".
    QObject::connect(&controller, &PlaybackController::tagsChanged, [this](const TagDisplay& t) {
      tags.push_back(t.stationName ? QString::fromStdU16String(*t.stationName) : QString());
    });
    QObject::connect(&controller, &PlaybackController::titleChanged,
                     [this](const QString& t) { titles.push_back(t); });
    QObject::connect(&controller, &PlaybackController::startFailed,
                     [this](int code, const QString& reason, const QString& details) {
                       failures.push_back({code, reason, details});
                     });
  }
  struct Failure {
    int code;
    QString reason;
    QString details;
  };
  std::vector<State> states;
  std::vector<QString> tags;  // the station name each tagsChanged carried
  std::vector<QString> titles;
  std::vector<Failure> failures;
};

// The order of the members matters: the controller is built on the engine, and the listener
// connects to the controller before a test gives its first command.
class PlaybackControllerTest : public ::testing::Test {
 protected:
  FakeEngine engine;
  PlaybackController controller{engine};
  Listener heard{controller};
};

// ---- the state table ----

enum class Cmd { Play, PlayFails, Pause, Stop };

// One row of the table: the commands to give, then what must hold after the last of them. The
// signalled states cover the whole run, and the starting state Stopped is not among them because
// nothing changed yet. The flag running is kept apart from the state: it can be true while the
// state is Stopped.
struct StateCase {
  const char* name;
  std::vector<Cmd> commands;
  State state;
  std::vector<State> signalled;
  bool pauseHeld;
  bool running;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ControllerStateTest : public PlaybackControllerTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ControllerStateTest, CommandsMoveThroughTheStatesAndSayEachChangeOnce) {
  // A connect shorter than the quiet time is not signalled as Connecting. Thirty seconds keeps
  // that state out of the lists even on a slow machine, so a successful start begins with
  // Buffering.
  controller.setQuietConnect(std::chrono::seconds(30));
  for (Cmd cmd : GetParam().commands) {
    switch (cmd) {
      case Cmd::PlayFails:
        // Handle 0 means that the creation failed. The result is queued first because the Play
        // below, reached by the fallthrough, takes it.
        engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
        [[fallthrough]];
      case Cmd::Play:
        controller.Play(kUrl);
        break;
      case Cmd::Pause:
        controller.TogglePause();
        break;
      case Cmd::Stop:
        controller.Stop();
        break;
    }
  }
  EXPECT_EQ(controller.state(), GetParam().state);
  EXPECT_EQ(heard.states, GetParam().signalled);
  EXPECT_EQ(controller.pauseHeld(), GetParam().pauseHeld);
  EXPECT_EQ(controller.running(), GetParam().running);
  // In every row a stream handle is held exactly when the state is not Stopped, so a paused
  // station keeps its stream.
  EXPECT_EQ(controller.channel() != 0, GetParam().state != State::Stopped);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits. As an example, Resumed plays (Buffering, Playing), pauses (Paused) and toggles again
// (Playing): four signals, with the pause released and running true at the end.
INSTANTIATE_TEST_SUITE_P(
    States, ControllerStateTest,
    ::testing::Values(
        StateCase{"Start", {}, State::Stopped, {}, false, false},
        StateCase{"Playing", {Cmd::Play}, State::Playing, {State::Buffering, State::Playing}, false, true},
        StateCase{"Paused", {Cmd::Play, Cmd::Pause}, State::Paused,
                  {State::Buffering, State::Playing, State::Paused}, true, false},
        StateCase{"Resumed", {Cmd::Play, Cmd::Pause, Cmd::Pause}, State::Playing,
                  {State::Buffering, State::Playing, State::Paused, State::Playing}, false, true},
        StateCase{"Stopped", {Cmd::Play, Cmd::Stop}, State::Stopped,
                  {State::Buffering, State::Playing, State::Stopped}, false, false},
        StateCase{"StoppedWhilePaused", {Cmd::Play, Cmd::Pause, Cmd::Stop}, State::Stopped,
                  {State::Buffering, State::Playing, State::Paused, State::Stopped}, false, false},
        // Pause without a stream takes the resume branch: no stream, but running.
        StateCase{"PauseWithoutStream", {Cmd::Pause}, State::Stopped, {}, false, true},
        StateCase{"FailedStart", {Cmd::PlayFails}, State::Stopped, {}, false, true},
        StateCase{"StopAfterFailedStart", {Cmd::PlayFails, Cmd::Stop}, State::Stopped, {}, false, false},
        // The new stream buffers while the old pause still holds; its start ends the pause.
        StateCase{"PlayAgainWhilePaused", {Cmd::Play, Cmd::Pause, Cmd::Play}, State::Playing,
                  {State::Buffering, State::Playing, State::Paused, State::Playing}, false, true}),
    [](const ::testing::TestParamInfo<StateCase>& p) { return std::string(p.param.name); });

TEST_F(PlaybackControllerTest, PauseDuringTheBufferingWaitHoldsUntilTheWaitEnds) {
  // The buffer is 50 %, 60 % and then 100 % full. The pause comes at the second pass, the third
  // sees it still held, and the full buffer then ends the wait and starts the sound, which
  // releases the pause.
  engine.passes[100] = {{1000, 500, 1}, {1000, 600, 1}, {1000, 1000, 1}};
  std::vector<State> seen;
  engine.OnPass(2, [&] { controller.TogglePause(); });
  engine.OnPass(3, [&] { seen.push_back(controller.state()); });
  controller.setQuietConnect(std::chrono::seconds(30));
  controller.Play(kUrl);
  EXPECT_EQ(seen, std::vector<State>{State::Paused});
  EXPECT_EQ(heard.states, (std::vector<State>{State::Buffering, State::Paused, State::Playing}));
  // Neither the pause nor its release starts the channel by itself: the single call is the start
  // after the wait.
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"), (std::vector<std::string>{"ChannelPlay(100,0)"}));
}

// ---- connecting ----

TEST_F(PlaybackControllerTest, StopWhileConnectingAbandonsTheCreationAndEndsStopped) {
  // The creation takes far longer than the 50 ms of the timer below, so the Stop is sure to land
  // while it is still pending.
  engine.createDelayMs = 3000;
  State during = State::Stopped;
  // Stays at -1 if the signal releasing does not come. A 0 means that it came before the first
  // ChannelStop.
  int releasedBeforeStop = -1;
  QObject::connect(&controller, &PlaybackController::releasing, [&] {
    releasedBeforeStop = static_cast<int>(engine.CallsStartingWith("ChannelStop").size());
  });
  // The timer is set before Play because Play returns only when the start is decided; it keeps the
  // event loop running meanwhile, and the Stop arrives from there.
  QTimer::singleShot(50, &controller, [&] {
    during = controller.state();
    controller.Stop();
  });
  controller.Play(kUrl);
  EXPECT_EQ(during, State::Connecting);
  EXPECT_EQ(controller.state(), State::Stopped);
  EXPECT_EQ(heard.states, (std::vector<State>{State::Connecting, State::Stopped}));
  EXPECT_EQ(controller.channel(), 0u);
  EXPECT_TRUE(engine.CallsStartingWith("ChannelPlay").empty());
  // The pending creation is cancelled, not left to finish. A start given up by the listener is no
  // failure either, so startFailed stays silent.
  EXPECT_EQ(engine.cancelledCreates, 1);
  EXPECT_EQ(releasedBeforeStop, 0) << "the recorder hears of the Stop before the stream goes";
  EXPECT_TRUE(heard.failures.empty());
}

TEST_F(PlaybackControllerTest, NewerPlayWhileConnectingWins) {
  engine.createDelayMs = 3000;
  // The second Play runs nested inside the first one's wait. With the delay gone it gets to
  // Playing at once, and the outer Play must then return without touching the newer stream.
  QTimer::singleShot(50, &controller, [&] {
    engine.createDelayMs = 0;
    controller.Play(kUrl);
  });
  controller.Play(kUrl);
  EXPECT_EQ(controller.state(), State::Playing);
  // Connecting appears once: the state is already Connecting when the second Play begins, and a
  // state that doesn't change isn't signalled again.
  EXPECT_EQ(heard.states, (std::vector<State>{State::Connecting, State::Buffering, State::Playing}));
  // The handle is read from the controller, so the check doesn't depend on the number the second
  // creation was given. One entry proves that the abandoned stream was not started.
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"),
            (std::vector<std::string>{"ChannelPlay(" + std::to_string(controller.channel()) + ",0)"}));
}

// ---- a failed start ----

TEST_F(PlaybackControllerTest, FailedStartSignalsTheCodeAndTheReason) {
  // The third value is the engine's own text for the failure. It is passed on unchanged as the
  // reason and repeated, together with the address, in the details.
  engine.createResults.push_back({0, BASS_ERROR_FILEOPEN, "connection refused"});
  controller.setQuietConnect(std::chrono::seconds(30));
  controller.Play(kUrl);
  ASSERT_EQ(heard.failures.size(), 1u);
  EXPECT_EQ(heard.failures[0].code, BASS_ERROR_FILEOPEN);
  EXPECT_EQ(heard.failures[0].reason, "connection refused");
  EXPECT_TRUE(heard.failures[0].details.contains(kUrl)) << heard.failures[0].details.toStdString();
  EXPECT_TRUE(heard.failures[0].details.contains("connection refused")) << heard.failures[0].details.toStdString();
  EXPECT_EQ(controller.state(), State::Stopped);
  // The failure came within the quiet time, so the state did not leave Stopped and there is no
  // change to signal.
  EXPECT_TRUE(heard.states.empty());
}

// ---- tags and title ----

TEST_F(PlaybackControllerTest, TagsAndTitleAreSignalledOncePerChange) {
  // A listener of either signal reads the controller already up to date.
  std::vector<QString> titleAtTags;
  // Reads the title from inside tagsChanged. If the controller signalled before storing, the list
  // would lag one title behind.
  QObject::connect(&controller, &PlaybackController::tagsChanged,
                   [&] { titleAtTags.push_back(controller.title()); });
  controller.Play(kUrl);
  const HSTREAM first = controller.channel();
  engine.tags[first] = {"StreamTitle='Song';", HeaderBlock({"icy-name:Jazz"}), std::nullopt};
  controller.PollTags();
  controller.PollTags();  // nothing new
  EXPECT_EQ(heard.titles, std::vector<QString>{"Song"});
  EXPECT_EQ(heard.tags, std::vector<QString>{"Jazz"});

  engine.tags[first].meta = "StreamTitle='Next';";
  controller.PollTags();
  controller.PollTags();
  EXPECT_EQ(heard.titles, (std::vector<QString>{"Song", "Next"}));
  // tagsChanged carries the whole set of tags, so a new title alone repeats the station name.
  EXPECT_EQ(heard.tags, (std::vector<QString>{"Jazz", "Jazz"}));
  EXPECT_EQ(titleAtTags, (std::vector<QString>{"Song", "Next"}));
  EXPECT_EQ(controller.title(), "Next");
  EXPECT_EQ(controller.stationName(), "Jazz");

  // A poll that finds no title keeps the last one.
  engine.tags[first].meta.reset();
  // Neither signal comes from this poll: the titles stay at two, and the list of tags checked
  // further down has no entry for it.
  controller.PollTags();
  EXPECT_EQ(heard.titles.size(), 2u);

  // A new stream drops what the old one sent; without ICY headers the HTTP ones count.
  controller.Play(kUrl);
  // The empty title comes from Play itself, before any poll of the new stream.
  EXPECT_EQ(heard.titles, (std::vector<QString>{"Song", "Next", ""}));
  engine.tags[controller.channel()] = {std::nullopt, std::nullopt, HeaderBlock({"icy-name:Blues"})};
  controller.PollTags();
  EXPECT_EQ(heard.tags, (std::vector<QString>{"Jazz", "Jazz", "", "Blues"}));
  EXPECT_EQ(controller.ReadTags().stationName, std::u16string(u"Blues"));
  EXPECT_EQ(heard.titles.size(), 3u);

  // Stopped: what the stream sent goes, said once; a poll then finds nothing to say.
  controller.Stop();
  // With the stream gone there is nothing to read, so the one empty entry at the end of the list
  // is the Stop's own.
  controller.PollTags();
  EXPECT_EQ(heard.tags, (std::vector<QString>{"Jazz", "Jazz", "", "Blues", ""}));
  EXPECT_EQ(controller.stationName(), "");
  EXPECT_EQ(controller.title(), "");
}

// Each way a stream goes says so once, the tags already empty; a Play says it before it
// connects, so nothing of the old stream is shown while the new one connects.
TEST_F(PlaybackControllerTest, EveryEndOfAStreamResetsTheTexts) {
  // Each reset is noted under the step current at that moment, so step must be set before the
  // action it names.
  std::vector<std::string> resets;
  std::string step;
  QObject::connect(&controller, &PlaybackController::textsReset, [&] {
    EXPECT_FALSE(controller.tags().title.has_value());
    EXPECT_TRUE(controller.title().isEmpty());
    resets.push_back(step);
  });
  step = "play";
  controller.Play(kUrl);
  step = "stop";
  controller.Stop();
  step = "failed start";
  engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
  controller.Play(kUrl);
  step = "play again";
  controller.Play(kUrl);
  step = "end";
  // The fake only marks the stream as ended; the controller notices when CheckStreamEnded() asks.
  engine.EndStream(controller.channel());
  controller.CheckStreamEnded();
  // The failed start stands twice: Play resets the texts before connecting, and the failure resets
  // them again. The address outlives all of this, the end of the stream included.
  EXPECT_EQ(resets, (std::vector<std::string>{"play", "stop", "failed start", "failed start", "play again", "end"}));
  EXPECT_EQ(controller.url(), kUrl);
}

// ---- sleep, wake and the network ----

// Runs the event loop until nothing more is queued (the wake's Play goes from there).
void Settle() {
  // One round may queue work for the next, so a single call would not be enough to rely on.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(PlaybackControllerTest, ASleepEndsWhatPlaysAndTheWakePlaysItAfreshPausedAndStoppedStay) {
  // The stream of a playing station is let go before the sleep, so the wake creates a second one.
  // A paused station keeps handle 100 and is told to reconnect, without a new creation. Stopped
  // ones cause no call on waking.
  const struct {
    const char* name;
    std::vector<Cmd> before;
    State asleep;
    State awake;
    std::vector<std::string> creations;  // every StreamCreateURL of the run
    std::vector<std::string> reconnects;
  } cases[] = {
      {"playing", {Cmd::Play}, State::Stopped, State::Playing, {"a", "a"}, {}},
      {"paused", {Cmd::Play, Cmd::Pause}, State::Paused, State::Paused, {"a"}, {"ReconnectNow(100)"}},
      {"stopped", {Cmd::Play, Cmd::Stop}, State::Stopped, State::Stopped, {"a"}, {}},
      {"never played", {}, State::Stopped, State::Stopped, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own engine and controller, so handles start at 100 again and the recorded
    // calls belong to that row alone.
    FakeEngine fake;
    PlaybackController playback(fake);
    for (Cmd cmd : c.before) {
      if (cmd == Cmd::Play) playback.Play(kUrl);
      if (cmd == Cmd::Pause) playback.TogglePause();
      if (cmd == Cmd::Stop) playback.Stop();
    }
    playback.PrepareForSleep(true);
    EXPECT_EQ(playback.state(), c.asleep);
    playback.PrepareForSleep(false);
    Settle();
    EXPECT_EQ(playback.state(), c.awake);
    std::vector<std::string> creations;
    for (const std::string& call : fake.CallsStartingWith("StreamCreateURL")) {
      // A call for the expected address is shortened to "a"; any other is kept whole, so that a
      // mismatch shows what was really asked for.
      creations.push_back(call.find(kUrl.toStdString()) != std::string::npos ? "a" : call);
    }
    EXPECT_EQ(creations, c.creations);
    EXPECT_EQ(fake.CallsStartingWith("ReconnectNow"), c.reconnects);
  }
}

TEST_F(PlaybackControllerTest, AWakeWhileTheNetworkIsDownWaitsForIt) {
  std::vector<bool> waits;
  QObject::connect(&controller, &PlaybackController::networkWaitChanged, [&](bool w) { waits.push_back(w); });
  controller.Play(kUrl);
  controller.PrepareForSleep(true);
  // The loss is reported between sleep and wake, so the wake already knows that a Play would be
  // pointless and waits instead.
  controller.SetNetworkAvailable(false);
  controller.PrepareForSleep(false);
  Settle();
  EXPECT_EQ(controller.state(), State::Stopped);
  EXPECT_TRUE(controller.waitingForNetwork());
  // Still the creation of the first Play: the wake has not tried to connect.
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 1u);
  controller.SetNetworkAvailable(true);
  Settle();
  EXPECT_EQ(controller.state(), State::Playing);
  EXPECT_FALSE(controller.waitingForNetwork());
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 2u);
  EXPECT_EQ(waits, (std::vector<bool>{true, false}));
  // A Stop while waiting is the listener's last word: the network's return plays nothing.
  controller.PrepareForSleep(true);
  controller.SetNetworkAvailable(false);
  controller.PrepareForSleep(false);
  // The Stop has to drop the pending Play as well. Otherwise the return of the network would raise
  // the count of creations to three.
  controller.Stop();
  controller.SetNetworkAvailable(true);
  Settle();
  EXPECT_EQ(controller.state(), State::Stopped);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 2u);
}

TEST_F(PlaybackControllerTest, TheNetworkSteersTheStreamsReconnects) {
  // The stream reconnects all along (CONNECTED = 2).
  engine.defaultPasses = {FilePass{100, 100, 2}};
  std::vector<bool> waits;
  QObject::connect(&controller, &PlaybackController::networkWaitChanged, [&](bool w) { waits.push_back(w); });
  controller.Play(kUrl);
  // The second argument reports a changed route. The network was up before and after, so the
  // stream reconnects but no wait is signalled.
  controller.SetNetworkAvailable(true, true);  // another route while up
  controller.SetNetworkAvailable(false);
  EXPECT_TRUE(controller.waitingForNetwork());
  controller.SetNetworkAvailable(true);
  EXPECT_FALSE(controller.waitingForNetwork());
  controller.TogglePause();
  controller.SetNetworkAvailable(false);
  EXPECT_FALSE(controller.waitingForNetwork()) << "a paused station waits for nothing";
  controller.SetNetworkAvailable(true);
  // The engine hears of every change, also while paused; what depends on the pause is the
  // reconnect and the waiting.
  EXPECT_EQ(engine.CallsStartingWith("SetNetworkAvailable"),
            (std::vector<std::string>{"SetNetworkAvailable(1)", "SetNetworkAvailable(0)", "SetNetworkAvailable(1)",
                                      "SetNetworkAvailable(0)", "SetNetworkAvailable(1)"}));
  // The route change and the return while playing; none while paused.
  EXPECT_EQ(engine.CallsStartingWith("ReconnectNow"),
            (std::vector<std::string>{"ReconnectNow(100)", "ReconnectNow(100)"}));
  // One pair, from the loss and return while playing. The same two steps during the pause add
  // nothing.
  EXPECT_EQ(waits, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace orvanta::testing
