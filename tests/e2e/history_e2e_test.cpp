// The title history of the installed program, seen from outside: a local Icecast station
// whose title changes, the database read with the sqlite3 tool (titles, stations, start and
// playing times), Ctrl+H opening the History window, a kill -9 while it plays and writes, a
// restart, and a garbage file or one the program may not read in the database's place.
// Screenshots go to e2e-screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "temp_dir.h"
#include "test_user.h"
#include "wait_until.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kTitleTimeout = 30s;
// Two polls of the program's title timer (1.5 s each), and a little: long enough for a
// repeated title to have been seen.
constexpr auto kTwoPolls = 4s;
// Start times come from the wall clock, playing times from a steady one.
constexpr std::int64_t kClockSlackMs = 500;

std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class HistoryEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(ORVANTA_SHOT_DIR);
    program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
    std::ofstream(folder / "Orvanta.ini") << "[Orvanta]\nAutoPlay=1\nurl=" << station.url()
                                          << "\n[urls]\nLoopback FM=" << station.url() << "\n";
    TestUser::get().giveOwnership(folder / "Orvanta.ini");
    TestUser::get().giveOwnership(folder);
  }

  std::unique_ptr<ChildProcess> Launch(const std::string& logName) {
    return std::make_unique<ChildProcess>(session.options(program, x, pulse, logName, session.home()));
  }

  // "title|station" of every entry, oldest first, as the sqlite3 tool reads the file.
  std::vector<std::string> Stored() {
    const RunResult r = runProcess(
        {.argv = {"sqlite3", "-readonly", db.string(), "SELECT title || '|' || station FROM titles ORDER BY id;"}});
    if (!r.ok()) return {"<" + r.err + ">"};
    return splitLines(r.out);
  }

  // When each entry started (ms since the epoch) and how long it played, oldest first.
  struct Times {
    std::int64_t started;
    std::int64_t played;
  };
  std::vector<Times> StoredTimes() {
    const RunResult r = runProcess({.argv = {"sqlite3", "-readonly", db.string(),
                                             "SELECT started || ' ' || played FROM titles ORDER BY id;"}});
    std::vector<Times> times;
    for (const std::string& line : splitLines(r.out)) {
      Times t{};
      if (std::sscanf(line.c_str(), "%" SCNd64 " %" SCNd64, &t.started, &t.played) == 2) times.push_back(t);
    }
    return times;
  }

  bool WaitForStored(const std::vector<std::string>& expected) {
    return WaitUntil([&] { return Stored() == expected; }, kTitleTimeout);
  }

  TempDir dir{"orvanta-history-e2e"};
  ProgramSession session{dir.path(), /*forTestUser=*/true};
  IcecastStation station{{.toneHz = 660,
                          .name = "Loopback Stream",
                          .url = "http://127.0.0.1/history",
                          .initialTitle = "Artist - One"}};
  PulseSink pulse;
  XvfbDisplay x;
  fs::path folder = dir.path() / "Orvanta";
  fs::path db = folder / "Orvanta-history.sqlite";
  fs::path program;
};

TEST_F(HistoryEndToEnd, TitlesAreKeptThroughRepeatsReconnectsAKillAndARestart) {
  const std::int64_t testStart = WallMs();
  auto app = Launch("first");
  const std::string main = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(main.empty()) << app->readStderr();

  // Three titles in a row: three entries, named as the list names the station.
  ASSERT_TRUE(WaitForStored({"Artist - One|Loopback FM"})) << ::testing::PrintToString(Stored());
  station.setTitle("Artist - Two");
  station.setTitle("Artist - Two");
  ASSERT_TRUE(WaitForStored({"Artist - One|Loopback FM", "Artist - Two|Loopback FM"}));
  std::this_thread::sleep_for(3s);  // "Two" plays a while: its time is checked below
  station.setTitle("Artist - Three");
  const std::vector<std::string> three = {"Artist - One|Loopback FM", "Artist - Two|Loopback FM",
                                          "Artist - Three|Loopback FM"};
  ASSERT_TRUE(WaitForStored(three)) << ::testing::PrintToString(Stored());

  // The server goes down and comes back: the engine reconnects and the same title comes
  // again; still three entries.
  station.restart();
  station.setTitle("Artist - Three");
  std::this_thread::sleep_for(kTwoPolls);
  EXPECT_EQ(Stored(), three);
  station.setTitle("Artist - Four");
  std::vector<std::string> four = three;
  four.push_back("Artist - Four|Loopback FM");
  ASSERT_TRUE(WaitForStored(four)) << ::testing::PrintToString(Stored());

  // Ctrl+H in the main window opens the History window.
  ASSERT_TRUE(x.pressKey(main, "ctrl+h"));
  const std::string history = x.waitForWindow(app->pid(), "^History$");
  ASSERT_FALSE(history.empty());
  std::this_thread::sleep_for(500ms);  // painted, for the picture only
  x.windowShot(history, fs::path(ORVANTA_SHOT_DIR) / "history-window.png");

  // kill -9 right after a new title, while it is being written.
  station.setTitle("Artist - Five");
  ASSERT_TRUE(WaitUntil([&] { return Stored().size() == 5; }, kTitleTimeout));
  ASSERT_EQ(::kill(app->pid(), SIGKILL), 0);
  app->waitFor(10s);
  app.reset();
  const RunResult check = runProcess({.argv = {"sqlite3", db.string(), "PRAGMA integrity_check;"}});
  EXPECT_EQ(check.out, "ok\n") << check.err;
  std::vector<std::string> five = four;
  five.push_back("Artist - Five|Loopback FM");
  EXPECT_EQ(Stored(), five);

  // The next start keeps them and adds on: no message, the same file.
  app = Launch("second");
  ASSERT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty()) << app->readStderr();
  station.setTitle("Artist - Six");
  std::vector<std::string> six = five;
  six.push_back("Artist - Six|Loopback FM");
  ASSERT_TRUE(WaitForStored(six)) << ::testing::PrintToString(Stored());
  EXPECT_EQ(x.visibleWindows(app->pid()).size(), 1u);
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(30s), std::optional<int>(0)) << app->readStderr();
  app.reset();
  EXPECT_EQ(Stored(), six);

  // Each entry started within the test, in order, and played no longer than until the next
  // title came; "Two", which played on without a break, played about that long.
  const std::int64_t testEnd = WallMs();
  const std::vector<Times> times = StoredTimes();
  ASSERT_EQ(times.size(), six.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_GE(times[i].started, i == 0 ? testStart : times[i - 1].started) << i;
    EXPECT_LE(times[i].started, testEnd) << i;
    if (i + 1 < times.size()) {
      EXPECT_LE(times[i].played, times[i + 1].started - times[i].started + kClockSlackMs) << i;
    }
  }
  EXPECT_GT(times[0].played, 0);
  const std::int64_t twoUntilThree = times[2].started - times[1].started;
  EXPECT_GE(twoUntilThree, 3000);
  EXPECT_GE(times[1].played, twoUntilThree / 2);
}

TEST_F(HistoryEndToEnd, AGarbageOrUnreadableDatabaseGivesAMessageAndAFreshStart) {
  const struct {
    const char* name;
    bool readable;  // false: a sound database the program's user may not read
  } cases[] = {{"damaged", true}, {"unreadable", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("Orvanta-history.sqlite", 0) == 0) fs::remove(entry.path());
    }
    if (c.readable) {
      std::ofstream garbage(db, std::ios::binary);
      garbage << std::string(8192, '\x5a');
      garbage.close();
      TestUser::get().giveOwnership(db);
    } else {
      // Ours in every column, owned by root, mode 000.
      const RunResult made = runProcess(
          {.argv = {"sqlite3", db.string(),
                    "CREATE TABLE titles (id INTEGER PRIMARY KEY, title TEXT NOT NULL, station TEXT NOT NULL,"
                    " url TEXT NOT NULL, started INTEGER NOT NULL, played INTEGER NOT NULL DEFAULT 0);"
                    "INSERT INTO titles VALUES (1, 'Old - Title', 'Loopback FM', 'x', 1, 1);"}});
      ASSERT_TRUE(made.ok()) << made.err;
      fs::permissions(db, fs::perms::none);
    }
    const std::string before = readFile(db);
    auto app = Launch(c.name);
    const std::string main = x.waitForWindow(app->pid(), kMainTitle);
    ASSERT_FALSE(main.empty()) << app->readStderr();
    // The message box, beside the main window.
    std::string box;
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const std::string& w : x.visibleWindows(app->pid())) {
            if (w != main) box = w;
          }
          return !box.empty();
        },
        30s));
    x.windowShot(box, fs::path(ORVANTA_SHOT_DIR) / ("history-" + std::string(c.name) + ".png"));
    ASSERT_TRUE(x.pressKey(box, "Return"));

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("Orvanta-history.sqlite.damaged-", 0) == 0)
        aside.push_back(entry);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), before);
    // A new database, and the station's title in it.
    ASSERT_TRUE(WaitForStored({"Artist - One|Loopback FM"})) << ::testing::PrintToString(Stored());
    EXPECT_TRUE(app->running());
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    EXPECT_EQ(app->waitFor(30s), std::optional<int>(0)) << app->readStderr();
  }
}

}  // namespace
}  // namespace orvanta::testing
