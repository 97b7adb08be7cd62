// What becomes a history entry and how long it played; CSV records; web search addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_csv.h"
#include "history/title_tracker.h"

namespace orvanta::history {
namespace {

using Kind = TitleTracker::Change::Kind;

// One step of a listening session: a title arrives, the stream runs or stops, or is let go.
struct Step {
  // Text, station and url matter only to a Title step; their defaults let the other steps be
  // written as a kind and a time.
  enum What { Title, Run, Halt, End } what;
  std::int64_t atMs;
  std::string text{};           // the title
  std::string station = "Jazz FM";
  std::string url = "http://127.0.0.1/jazz";
};

// startedMs is wall-clock time and playedMs a duration on the steady clock, so the two differ by
// the offset that Replay adds.
struct Expected {
  std::string title;
  std::string station;
  std::int64_t startedMs;
  std::int64_t playedMs;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Expected> entries;  // oldest first
};

// Plays the steps into one tracker and applies the changes it returns as a keeper of the history
// would: an added entry is appended, and any other change updates the playing time of an entry
// already there.
std::vector<Expected> Replay(const std::vector<Step>& steps) {
  TitleTracker tracker;
  std::vector<HistoryEntry> entries;
  const auto apply = [&](const std::vector<TitleTracker::Change>& changes) {
    for (const auto& change : changes) {
      if (change.kind == Kind::Added) {
        entries.push_back(change.entry);
      } else {
        for (auto& entry : entries) {
          // Matched by id, because the same title can stand in the list more than once, as in the
          // last case of the table.
          if (entry.id == change.entry.id) entry.playedMs = change.entry.playedMs;
        }
      }
    }
  };
  for (const Step& step : steps) {
    switch (step.what) {
      // A title at 5100 is therefore expected to start at 1'005'100. "Stream Name" is passed as a
      // further name of the station, and a title equal to it must not become an entry.
      case Step::Title:
        // The wall clock runs 1 000 000 ms ahead of the steady one.
        apply(tracker.Title({step.station, step.url, "Stream Name"}, step.text, 1'000'000 + step.atMs, step.atMs));
        break;
      case Step::Run:
        apply(tracker.Running(true, step.atMs));
        break;
      case Step::Halt:
        apply(tracker.Running(false, step.atMs));
        break;
      case Step::End:
        apply(tracker.Ended(step.atMs));
        break;
    }
  }
  std::vector<Expected> result;
  for (const auto& e : entries) result.push_back({e.title, e.station, e.startedMs, e.playedMs});
  return result;
}

TEST(TitleTracker, KeepsEachTitleOnceWithItsStationStartAndPlayingTime) {
  // Playing time adds up only while the stream runs under a title. In the reconnect case A plays
  // from 0 to 2000 and from 6000 to 7000, 3000 ms in all, and the empty title in between does not
  // break the entry. In the pause case it plays from 0 to 1000 and from 61000 to 62000, so 2000
  // ms.
  const std::vector<Case> cases = {
      {"three titles in a row",
       {{Step::Run, 0}, {Step::Title, 100, "A - One"}, {Step::Title, 5100, "B - Two"}, {Step::Title, 8100, "C - Three"},
        {Step::End, 9100}},
       {{"A - One", "Jazz FM", 1'000'100, 5000}, {"B - Two", "Jazz FM", 1'005'100, 3000},
        {"C - Three", "Jazz FM", 1'008'100, 1000}}},
      {"the same title sent again is one entry",
       {{Step::Run, 0}, {Step::Title, 0, "A"}, {Step::Title, 1000, "A"}, {Step::Title, 3000, "B"}, {Step::End, 4000}},
       {{"A", "Jazz FM", 1'000'000, 3000}, {"B", "Jazz FM", 1'003'000, 1000}}},
      {"a reconnect (stream let go, the same title again) continues the entry",
       {{Step::Run, 0}, {Step::Title, 0, "A"}, {Step::Halt, 2000}, {Step::End, 2000}, {Step::Title, 2500, ""},
        {Step::Run, 6000}, {Step::Title, 6000, "A"}, {Step::End, 7000}},
       {{"A", "Jazz FM", 1'000'000, 3000}}},
      {"pauses do not count",
       {{Step::Run, 0}, {Step::Title, 0, "A"}, {Step::Halt, 1000}, {Step::Run, 61000}, {Step::Title, 62000, "B"},
        {Step::End, 63000}},
       {{"A", "Jazz FM", 1'000'000, 2000}, {"B", "Jazz FM", 1'062'000, 1000}}},
      {"a title while paused counts from the resume",
       {{Step::Title, 0, "A"}, {Step::Run, 4000}, {Step::End, 5000}},
       {{"A", "Jazz FM", 1'000'000, 1000}}},
      {"empty titles and the station's names are not kept",
       {{Step::Run, 0}, {Step::Title, 0, ""}, {Step::Title, 1000, "Jazz FM"}, {Step::Title, 2000, "Stream Name"},
        {Step::Title, 3000, "A"}, {Step::Title, 4000, ""}, {Step::End, 9000}},
       {{"A", "Jazz FM", 1'003'000, 1000}}},
      {"the same title on another station is another entry",
       {{Step::Run, 0}, {Step::Title, 0, "News"}, {Step::End, 1000}, {Step::Run, 1000},
        {Step::Title, 1000, "News", "Talk", "http://127.0.0.1/talk"}, {Step::End, 3000}},
       {{"News", "Jazz FM", 1'000'000, 1000}, {"News", "Talk", 1'001'000, 2000}}},
      {"after another title, the first one again is a new entry",
       {{Step::Run, 0}, {Step::Title, 0, "A"}, {Step::Title, 1000, "B"}, {Step::Title, 2000, "A"}, {Step::End, 3000}},
       {{"A", "Jazz FM", 1'000'000, 1000}, {"B", "Jazz FM", 1'001'000, 1000}, {"A", "Jazz FM", 1'002'000, 1000}}},
  };
  for (const Case& c : cases) {
    const std::vector<Expected> got = Replay(c.steps);
    // Stops before the loop if the counts differ, since the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.entries.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].title, c.entries[i].title) << c.name << " #" << i;
      EXPECT_EQ(got[i].station, c.entries[i].station) << c.name << " #" << i;
      EXPECT_EQ(got[i].startedMs, c.entries[i].startedMs) << c.name << " #" << i;
      EXPECT_EQ(got[i].playedMs, c.entries[i].playedMs) << c.name << " #" << i;
    }
  }
}

// The stream is never reported as running, so A has no playing time to pass on and the second call
// returns just the added B. With playing time, a change for A would come along too.
TEST(TitleTracker, NumbersEntriesOnFromTheStoredOnes) {
  TitleTracker tracker;
  tracker.SetNextId(41);
  const auto first = tracker.Title({"S", "http://h/", ""}, "A", 0, 0);
  const auto second = tracker.Title({"S", "http://h/", ""}, "B", 0, 0);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].entry.id, 41);
  EXPECT_EQ(second[0].entry.id, 42);
}

TEST(TitleTracker, AfterARestartTheStoredLastTitleContinues) {
  // Positional fields: id, title, station, address, start and playing time. The 4000 ms already
  // played are the base for the sum checked below.
  HistoryEntry stored{7, "A", "Jazz FM", "http://127.0.0.1/jazz", 500, 4000};
  TitleTracker tracker;
  tracker.SetNextId(8);
  // The tracker takes the stored entry as its current one, so the same title on the same station
  // adds nothing, even though its wall-clock time of 9000 is well after the stored start of 500.
  tracker.Continue(stored);
  static_cast<void>(tracker.Running(true, 0));
  const auto same = tracker.Title({"Jazz FM", "http://127.0.0.1/jazz", ""}, "A", 9000, 0);
  EXPECT_TRUE(same.empty());
  const auto played = tracker.Ended(2500);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].kind, Kind::Played);
  EXPECT_EQ(played[0].entry.id, 7);
  // 4000 ms from before the restart plus the 2500 ms between Running and Ended.
  EXPECT_EQ(played[0].entry.playedMs, 6500);
  // The same title text on another station is a new entry. It gets id 8, which shows that
  // continuing entry 7 did not use up a number.
  const auto other = tracker.Title({"Talk", "http://127.0.0.1/talk", ""}, "A", 9000, 3000);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].entry.id, 8);
}

// A field is quoted only if it holds a comma, a quote, a carriage return or a line feed; spaces
// and non-ASCII text stay bare, and an empty field leaves nothing between the commas. Inner quotes
// are doubled, so a field of one quote becomes four: the opening one, the doubled one and the
// closing one. Records end in CR LF.
TEST(HistoryCsv, QuotesAsRfc4180) {
  const struct {
    std::vector<std::string> fields;
    std::string record;
  } cases[] = {
      {{"plain", "two words"}, "plain,two words\r\n"},
      {{"a,b", "say \"hi\"", "line\nbreak", "cr\rhere"}, "\"a,b\",\"say \"\"hi\"\"\",\"line\nbreak\",\"cr\rhere\"\r\n"},
      {{"", "Café – ü"}, ",Café – ü\r\n"},
      {{"\""}, "\"\"\"\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvRecord(c.fields), c.record);
}

// Every %s in the pattern is replaced by the encoded title; a pattern without one gets the title
// appended. Other percent signs stay as they are, so "%d%" with title x ends in "%d%x". Encoding
// works on UTF-8 bytes: Ü becomes %C3%9C, and a space becomes %20 rather than a plus sign.
TEST(HistoryCsv, SearchAddressEncodesTheTitle) {
  const struct {
    const char* pattern;
    const char* title;
    const char* address;
  } cases[] = {
      {"https://duckduckgo.com/?q=%s", "Artist - Song", "https://duckduckgo.com/?q=Artist%20-%20Song"},
      {"https://x.test/s?q=%s&t=%s", "a&b=c", "https://x.test/s?q=a%26b%3Dc&t=a%26b%3Dc"},
      {"https://x.test/?q=", "Ünïcode/#?", "https://x.test/?q=%C3%9Cn%C3%AFcode%2F%23%3F"},
      {"https://x.test/%d%", "x", "https://x.test/%d%x"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchAddress(c.pattern, c.title), c.address) << c.pattern;
}

}  // namespace
}  // namespace orvanta::history
