// The history's database: entries back after reopening, the limit, Clear, a damaged file
// moved aside, a writer killed in the middle of writing, and where the file lives.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "history/history_location.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "support/temp_dir.h"

namespace orvanta::history {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::TempDir;

// Times are derived from the id, so a test can rebuild the entry it expects from id and title
// alone: id 3 starts at 1'700'000'000'003 and has played 30 ms.
HistoryEntry Entry(std::int64_t id, std::string title) {
  return {id, std::move(title), "Jazz FM", "http://127.0.0.1/jazz", 1'700'000'000'000 + id, id * 10};
}

TEST(HistoryStore, KeepsEntriesAcrossReopeningInWalMode) {
  TempDir dir("orvanta-history");
  const std::string path = (dir / "Orvanta-history.sqlite").string();
  {
    // The block destroys the first store before the second opens the file, so what comes back was
    // read from disk.
    HistoryStore store;
    const auto opened = store.Open(path);
    EXPECT_TRUE(opened.entries.empty());
    EXPECT_TRUE(opened.movedAside.empty());
    store.Add(Entry(1, "A, \"quoted\""));
    store.Add(Entry(2, "Ünïcode – B"));
    // Replaces the 10 ms that Entry(1, ...) was stored with; entry 2 keeps its own 20 ms, which
    // the comparison below also checks.
    store.SetPlayed(1, 123456);
  }
  EXPECT_TRUE(fs::exists(path));
  HistoryStore again;
  const auto opened = again.Open(path);
  ASSERT_EQ(opened.entries.size(), 2u);
  HistoryEntry first = Entry(1, "A, \"quoted\"");
  first.playedMs = 123456;
  EXPECT_EQ(opened.entries[0], first);
  EXPECT_EQ(opened.entries[1], Entry(2, "Ünïcode – B"));
  // The file says WAL in its header (bytes 18 and 19 are 2 for WAL).
  const std::string bytes = orvanta::testing::ReadBytes(path);
  // Guards the two index accesses that follow.
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(bytes[18], 2);
  EXPECT_EQ(bytes[19], 2);
}

TEST(HistoryStore, DropsTheOldestBeyondTheLimitAndClears) {
  TempDir dir("orvanta-history");
  HistoryStore store;
  store.Open((dir / "h.sqlite").string());
  // Trimming after each insert changes nothing up to id 5, then drops one entry per round. After
  // id 12 the five newest remain, 8 to 12, with the oldest first.
  for (int id = 1; id <= 12; ++id) {
    store.Add(Entry(id, "T" + std::to_string(id)));
    store.Trim(5);
  }
  const auto entries = store.Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.front().id, 8);
  EXPECT_EQ(entries.back().id, 12);
  store.Clear();
  EXPECT_TRUE(store.Entries().empty());
}

TEST(HistoryStore, MovesADamagedFileAsideAndStartsANewOne) {
  // The header case passes its length of 20 explicitly, because the literal contains zero bytes
  // and would otherwise end at the first one. With the 80 filler bytes it makes a file of 100
  // bytes.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", std::string(5000, 'x')},
      {"a truncated database header", std::string("SQLite format 3\0\x10\x00\x02\x02", 20) + std::string(80, '\xff')},
      {"another program's database", ""},  // made below with a table of another shape
  };
  for (const auto& c : cases) {
    TempDir dir("orvanta-history");
    const fs::path path = dir / "Orvanta-history.sqlite";
    if (c.bytes.empty()) {
      // A real store creates the file first, so the result is a valid SQLite database in which
      // only the shape of the table is wrong. This store goes out of scope with the branch, before
      // the one under test opens the path.
      HistoryStore other;
      other.Open(path.string());
      other.Clear();
      // A table of the same name but other columns.
      ASSERT_EQ(std::system(("sqlite3 '" + path.string() + "' 'DROP TABLE titles; CREATE TABLE titles (x);'").c_str()), 0);
    } else {
      orvanta::testing::WriteBytes(path, c.bytes);
    }
    HistoryStore store;
    const auto opened = store.Open(path.string());
    EXPECT_TRUE(opened.entries.empty()) << c.name;
    ASSERT_FALSE(opened.movedAside.empty()) << c.name;
    EXPECT_TRUE(fs::exists(opened.movedAside)) << c.name;
    EXPECT_EQ(fs::path(opened.movedAside).parent_path(), path.parent_path()) << c.name;
    // Moving aside must keep the content byte for byte. The database case is left out, as its
    // bytes are not known in advance.
    if (!c.bytes.empty()) {
      EXPECT_EQ(orvanta::testing::ReadBytes(opened.movedAside), c.bytes) << c.name;
    }
    // The replacement has to be usable at once, not merely present.
    store.Add(Entry(1, "fresh"));
    EXPECT_EQ(store.Entries().size(), 1u) << c.name;
  }
}

TEST(HistoryWriter, WritesOffTheCallersThreadAndReadsBackWhatWasStored) {
  TempDir dir("orvanta-history");
  const std::string path = (dir / "h.sqlite").string();
  {
    // With a limit of 3 and four entries added, id 1 is dropped and 2 to 4 stay, which is what the
    // second writer reads back.
    HistoryWriter writer(path, 3, {});
    for (int id = 1; id <= 4; ++id) writer.Add(Entry(id, "T" + std::to_string(id)));
    writer.SetPlayed(4, 999);
  }  // the destructor writes what is queued
  // Declared before the reader, so it is destroyed after it and the callback never refers to a
  // dead promise. get() blocks until the callback has delivered the result.
  std::promise<HistoryWriter::OpenResult> result;
  HistoryWriter reader(path, 3, [&](HistoryWriter::OpenResult r) { result.set_value(std::move(r)); });
  const auto opened = result.get_future().get();
  ASSERT_TRUE(opened.ok);
  ASSERT_EQ(opened.entries.size(), 3u);
  EXPECT_EQ(opened.entries.front().id, 2);
  EXPECT_EQ(opened.entries.back().playedMs, 999);
}

TEST(HistoryWriter, AKilledWriterLeavesAReadableDatabase) {
  TempDir dir("orvanta-history");
  const std::string path = (dir / "h.sqlite").string();
  // The child says through a pipe how many entries it has committed.
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child never leaves this branch: it ends by SIGKILL or by _exit. Returning from the test
  // would run the destructors of the copied objects, and TempDir is shared with the parent by
  // path.
  if (child == 0) {
    ::close(progress[0]);
    // Writes as fast as it can until it is killed.
    HistoryWriter writer(path, 1'000'000, {});
    for (std::int64_t id = 1;; ++id) {
      // The letter follows from the id, so the parent can recompute the title: id 27 gives 27 % 26
      // = 1, two hundred times 'b'.
      writer.Add(Entry(id, std::string(200, 'a' + static_cast<char>(id % 26))));
      if (id % 50 == 0) {
        // The flush must come before the report, since the parent takes a reported id as stored
        // and requires that entry after the kill.
        writer.Flush();
        if (::write(progress[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) ::_exit(1);
      }
    }
  }
  ::close(progress[1]);
  // Until a few hundred entries are committed, then kill -9 in the middle of the writing.
  std::int64_t committed = 0;
  // Ids arrive in steps of 50, so the loop ends on reading 400. The parent has closed its own
  // write end, so if the child dies early, read returns 0 and the loop breaks instead of hanging;
  // poll limits each wait to 30 seconds.
  while (committed < 400) {
    pollfd ready{progress[0], POLLIN, 0};
    if (::poll(&ready, 1, 30'000) <= 0) break;
    if (::read(progress[0], &committed, sizeof committed) != static_cast<ssize_t>(sizeof committed)) break;
  }
  ::close(progress[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // Reaping the child makes sure it has stopped writing before the database is opened. WIFSIGNALED
  // then tells the kill from an exit of the child's own.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(committed, 400) << "the writer did not get far";

  HistoryStore store;
  const auto opened = store.Open(path);
  // An interrupted write is not damage: opening has to recover the file in place rather than start
  // a new one.
  EXPECT_TRUE(opened.movedAside.empty()) << "moved aside to " << opened.movedAside;
  // At least, not exactly: the child goes on writing between its last report and the kill.
  ASSERT_GE(opened.entries.size(), static_cast<std::size_t>(committed));
  // Every committed entry is whole, and none is missing before the last.
  for (std::size_t i = 0; i < opened.entries.size(); ++i) {
    // Ids start at 1 without gaps, so the entry at index i must have id i + 1; a missing one would
    // shift the rest and fail here.
    const auto id = static_cast<std::int64_t>(i + 1);
    ASSERT_EQ(opened.entries[i], Entry(id, std::string(200, 'a' + static_cast<char>(id % 26)))) << i;
  }
}

TEST(HistoryLocation, BesideAPortableSettingsFileElseInTheDataFolder) {
  TempDir home("orvanta-home");
  const fs::path config = home / "config";
  const fs::path data = home / "data";
  // Environment variables belong to the whole process, so these settings outlive the test.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // This settings file lies outside the config folder, so the history sits beside it and takes its
  // name from it: Orvanta.ini gives Orvanta-history.sqlite.
  EXPECT_EQ(HistoryPathFor("/opt/orvanta/Orvanta.ini"), "/opt/orvanta/Orvanta-history.sqlite");
  EXPECT_EQ(HistoryPathFor((config / "orvanta" / "Orvanta.ini").string()),
            (data / "orvanta" / "history.sqlite").string());
  // The data folder is made at the first write, private to the user.
  HistoryStore store;
  EXPECT_TRUE(HistoryFolderIsMade((config / "orvanta" / "Orvanta.ini").string()));
  EXPECT_FALSE(HistoryFolderIsMade("/opt/orvanta/Orvanta.ini"));
  store.Open(HistoryPathFor((config / "orvanta" / "Orvanta.ini").string()), true);
  // 0700: the owner has full access, group and others none.
  EXPECT_EQ(fs::status(data / "orvanta").permissions() & fs::perms::all, fs::perms::owner_all);
  // Without XDG_DATA_HOME the path falls back to .local/share under HOME. XDG_CONFIG_HOME stays
  // set, so the same settings file still counts as not portable.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(HistoryPathFor((config / "orvanta" / "Orvanta.ini").string()),
            (home / ".local" / "share" / "orvanta" / "history.sqlite").string());
}

}  // namespace
}  // namespace orvanta::history
