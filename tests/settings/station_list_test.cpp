// StationList without a window: the rules for adding, the order of the list, and what it
// writes to and reads from the settings file's [urls], hand-written files included.
#include "settings/station_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_file.h"
#include "settings/station_name_key.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

using directory::StationEntry;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Refusal = StationList::Refusal;
using Change = StationList::Change;
using Names = std::vector<std::string>;
using Stations = std::vector<StationEntry>;

const StationEntry kFirst{"Радиостанция1", "http://127.0.0.1:9/first"};
const std::string kThree =
    "[Orvanta]\r\nurl=http://127.0.0.1:9/beta\r\n"
    "[urls]\r\nAlpha=http://127.0.0.1:9/alpha\r\nBeta=http://127.0.0.1:9/beta\r\n"
    "Радио=http://127.0.0.1:9/ru\r\n";

class StationListTest : public ::testing::Test {
 protected:
  // A list loaded from a file holding `content`; every change it reports is kept in changes.
  StationList& Open(const std::string& content) {
    WriteBytes(path, content);
    return Reopen();
  }
  // A new list on the file as it is now.
  StationList& Reopen() {
    settings = std::make_unique<SettingsFile>(path);
    list = std::make_unique<StationList>(settings.get());
    changes.clear();
    list->SetChangeHandler([this](Change change, std::size_t index) { changes.emplace_back(change, index); });
    list->Load(kFirst);
    return *list;
  }
  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < list->Count(); ++i) urls.push_back(list->Url(i, "<none>"));
    return urls;
  }

  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  std::unique_ptr<SettingsFile> settings;
  std::unique_ptr<StationList> list;
  std::vector<std::pair<Change, std::size_t>> changes;
};

TEST_F(StationListTest, AddFollowsTheRules) {
  const struct {
    const char* label;
    std::string name;
    std::string url;
    Refusal refusal;
    std::string storedName;  // and the URL stored, when added
    std::string storedUrl;
  } cases[] = {
      {"plain", "Jazz FM", "http://127.0.0.1:9/jazz", Refusal::None, "Jazz FM", "http://127.0.0.1:9/jazz"},
      {"blanks at the ends go", "  \tJazz \n", " https://x.example/a\t ", Refusal::None, "Jazz",
       "https://x.example/a"},
      {"Cyrillic", "Радио Рекорд", "http://r.example/", Refusal::None, "Радио Рекорд", "http://r.example/"},
      {"brackets and semicolon inside", "a[b];c", "http://x/", Refusal::None, "a[b];c", "http://x/"},
      {"tab inside", "Tab\tInside", "http://x/", Refusal::None, "Tab\tInside", "http://x/"},
      {"empty name", "", "http://x/", Refusal::Empty, "", ""},
      {"blank URL", "Name", " \t ", Refusal::Empty, "", ""},
      {"equals sign", "a=b", "http://x/", Refusal::NameNotStorable, "", ""},
      {"section bracket first", "[news]", "http://x/", Refusal::NameNotStorable, "", ""},
      {"comment first", ";late", "http://x/", Refusal::NameNotStorable, "", ""},
      {"quoted", "\"Jazz\"", "http://x/", Refusal::NameNotStorable, "", ""},
      {"quote at the end", "Jazz'", "http://x/", Refusal::NameNotStorable, "", ""},
      {"line break", "Jazz\nRock", "http://x/", Refusal::NameNotStorable, "", ""},
      {"NUL", std::string("Ja\0zz", 5), "http://x/", Refusal::NameNotStorable, "", ""},
      {"ill-formed UTF-8", "Caf\xE9", "http://x/", Refusal::NameNotStorable, "", ""},
      {"URL with a line break", "Jazz", "http://x/\r\n[Orvanta]", Refusal::UrlNotStorable, "", ""},
      {"URL in quotes", "Jazz", "'http://x/'", Refusal::UrlNotStorable, "", ""},
      {"ftp", "Jazz", "ftp://127.0.0.1/jazz.mp3", Refusal::UrlNotPlayable, "", ""},
      {"no scheme", "Jazz", "jazz.example:8000/live", Refusal::UrlNotPlayable, "", ""},
      {"no host", "Jazz", "http://", Refusal::UrlNotPlayable, "", ""},
      {"listed", "Beta", "http://x/", Refusal::Duplicate, "", ""},
      {"listed, other letter case", "bETA", "http://x/", Refusal::Duplicate, "", ""},
      {"listed, Cyrillic letter case", "РАДИО", "http://x/", Refusal::Duplicate, "", ""},
      {"listed, blanks around", " alpha ", "http://x/", Refusal::Duplicate, "", ""},
  };
  for (const auto& c : cases) {
    StationList& stations = Open(kThree);
    const std::string before = ReadBytes(path);
    EXPECT_EQ(stations.Check(c.name, c.url), c.refusal) << c.label;
    EXPECT_EQ(stations.Add({c.name, c.url}), c.refusal) << c.label;
    if (c.refusal == Refusal::None) {
      EXPECT_EQ(stations.Names(), (Names{"Alpha", "Beta", "Радио", c.storedName})) << c.label;
      EXPECT_EQ(stations.Url(3, "<none>"), c.storedUrl) << c.label;
      EXPECT_EQ(SettingsFile(path).ReadString("urls", c.storedName, "<none>"), c.storedUrl) << c.label;
      EXPECT_EQ(changes.back(), std::make_pair(Change::Added, std::size_t{3})) << c.label;
      EXPECT_EQ(stations.Check(c.name, c.url), Refusal::Duplicate) << c.label;
    } else {
      EXPECT_EQ(stations.Names(), (Names{"Alpha", "Beta", "Радио"})) << c.label;
      EXPECT_EQ(ReadBytes(path), before) << c.label;
      EXPECT_EQ(changes.size(), 1u) << c.label;  // the Load only
    }
  }
}

TEST_F(StationListTest, AFileWithoutStationsGetsTheFirstOne) {
  for (const std::string content : {"", "[Orvanta]\r\nurl=http://x/\r\n", "[urls]\r\n; nothing yet\r\n"}) {
    StationList& stations = Open(content);
    EXPECT_EQ(stations.Names(), Names{kFirst.name}) << content;
    EXPECT_EQ(SettingsFile(path).ReadString("urls", kFirst.name, ""), kFirst.url) << content;
    EXPECT_EQ(changes, (std::vector<std::pair<Change, std::size_t>>{{Change::Loaded, 0}})) << content;
  }
}

TEST_F(StationListTest, OrderIsKeptThroughAddRemoveAndTheNextLoad) {
  StationList& stations = Open(kThree);
  ASSERT_EQ(stations.Add({"Zulu", "http://z.example/"}), Refusal::None);
  ASSERT_EQ(stations.Add({"Echo", "http://e.example/"}), Refusal::None);
  stations.Remove(1);
  EXPECT_EQ(changes.back(), std::make_pair(Change::Removed, std::size_t{1}));
  stations.Remove(17);  // no such position: nothing happens
  EXPECT_EQ(changes.back(), std::make_pair(Change::Removed, std::size_t{1}));
  const Names expected{"Alpha", "Радио", "Zulu", "Echo"};
  EXPECT_EQ(stations.Names(), expected);
  EXPECT_EQ(SettingsFile(path).ReadString("urls", "Beta", "<gone>"), "<gone>");

  Reopen();
  EXPECT_EQ(list->Names(), expected);
  EXPECT_EQ(Urls(), (Names{"http://127.0.0.1:9/alpha", "http://127.0.0.1:9/ru", "http://z.example/",
                           "http://e.example/"}));
  EXPECT_EQ(list->Stored(), (Stations{{"Alpha", "http://127.0.0.1:9/alpha"},
                                      {"Радио", "http://127.0.0.1:9/ru"},
                                      {"Zulu", "http://z.example/"},
                                      {"Echo", "http://e.example/"}}));
  // The other sections are left as they were.
  EXPECT_EQ(SettingsFile(path).ReadString("Orvanta", "url", ""), "http://127.0.0.1:9/beta");
}

TEST_F(StationListTest, AHandWrittenFileWithOddKeys) {
  StationList& stations = Open(
      "; written by hand\r\n"
      "before=any section\r\n"
      "[urls]\r\n"
      "  Padded Name \t=  http://p/  \r\n"
      "Jazz=http://j/1\r\n"
      "JAZZ=http://j/2\r\n"
      "\"Quoted\"=http://q/\r\n"
      "Radio='http://r/'\r\n"
      "Радио=http://ru/1\r\n"
      "РАДИО=http://ru/2\r\n"
      "no equals sign\r\n"
      ";Commented=http://c/\r\n"
      "=http://no-name/\r\n"
      "Caf\xE9=http://cafe/\r\n"
      "Lost=\r\n"
      "[Orvanta]\r\n"
      "url=http://j/1\r\n"
      "[URLS]\r\n"
      "Later=http://later/\r\n");
  EXPECT_EQ(stations.Names(),
            (Names{"Padded Name", "Jazz", "\"Quoted\"", "Radio", "Радио", "Caf\uFFFD", "Lost", "Later"}));
  EXPECT_EQ(Urls(), (Names{"http://p/", "http://j/1", "http://q/", "http://r/", "http://ru/1", "http://cafe/",
                           "", "http://later/"}));
  EXPECT_EQ(stations.LastIndexOfUrl("http://j/1"), 1);
  EXPECT_EQ(stations.LastIndexOfUrl("http://J/1"), -1);  // letter case of a URL counts
  EXPECT_EQ(stations.LastIndexOfUrl(""), 6);
  EXPECT_EQ(stations.IndexOf("jAzZ"), 1);
  EXPECT_EQ(stations.IndexOf("caf\uFFFD"), 5);
  // Taken in any spelling; a hand-written name we would not write is still listed and played.
  EXPECT_EQ(stations.Add({"padded name", "http://x/"}), Refusal::Duplicate);
  EXPECT_EQ(stations.Add({"\"Quoted\"", "http://x/"}), Refusal::NameNotStorable);
  // Exports leave out the name without a URL.
  EXPECT_EQ(stations.Stored().size(), 7u);

  // Removing takes every spelling of the key out of the file.
  stations.Remove(1);
  stations.Remove(4);  // the ill-formed one, now at 4
  Reopen();
  EXPECT_EQ(list->Names(), (Names{"Padded Name", "\"Quoted\"", "Radio", "Радио", "Lost", "Later"}));
  const std::string file = ReadBytes(path);
  EXPECT_EQ(file.find("JAZZ"), std::string::npos);
  EXPECT_EQ(file.find("Caf"), std::string::npos);
  EXPECT_NE(file.find("no equals sign\r\n"), std::string::npos);  // lines that are no entries stay
}

TEST_F(StationListTest, KeysWrittenBesideTheListAreTakenAndKnown) {
  StationList& stations = Open(kThree);
  // Beside the list: one entry written (listed at the next Load), one taken away (listed until then).
  SettingsFile(path).WriteString("urls", "Added By Hand", "http://127.0.0.1:9/hand");
  SettingsFile(path).DeleteKey("urls", "Beta");
  EXPECT_EQ(stations.Names(), (Names{"Alpha", "Beta", "Радио"}));
  EXPECT_EQ(stations.Url(1, "<default>"), "<default>");
  EXPECT_EQ(stations.Add({"ADDED BY HAND", "http://x/"}), Refusal::Duplicate);
  EXPECT_EQ(stations.Add({"beta", "http://x/"}), Refusal::Duplicate);
  EXPECT_EQ(stations.Known(), (Stations{{"Alpha", "http://127.0.0.1:9/alpha"},
                                        {"Радио", "http://127.0.0.1:9/ru"},
                                        {"Added By Hand", "http://127.0.0.1:9/hand"},
                                        {"Beta", ""}}));
  EXPECT_EQ(stations.Stored().size(), 2u);
}

TEST_F(StationListTest, ImportsAreNamedAgainstEveryKnownNameAsTheFileComparesThem) {
  StationList& stations = Open(kThree);
  directory::ParsedPlaylist incoming;
  incoming.stations = {{"РАДИО", "http://new.example/1"},           // the name is taken in another case
                       {"Alpha", "http://127.0.0.1:9/alpha"},       // the URL is known
                       {"Line\nbreak", "http://new.example/2"},     // made safe
                       {"", "http://host.example:8000/live"},       // named after its host
                       {"x", "http://new.example/\r\n[Orvanta]"}};  // refused
  const directory::ImportPlan plan = stations.PlanImport(incoming);
  EXPECT_EQ(plan.toAdd, (Stations{{"РАДИО (2)", "http://new.example/1"},
                                  {"Line break", "http://new.example/2"},
                                  {"host.example", "http://host.example:8000/live"}}));
  EXPECT_EQ(plan.alreadyThere, 1);
  EXPECT_EQ(plan.refused, 1);
  for (const StationEntry& s : plan.toAdd) EXPECT_EQ(stations.Add(s), Refusal::None) << s.name;
  EXPECT_EQ(stations.Count(), 6u);
}

TEST_F(StationListTest, AFailedWriteLeavesTheNameListedWithoutAnEntry) {
  StationList& stations = Open(kThree);
  // The folder is gone: the file cannot be written any more.
  SettingsFile gone((folder / "gone/Orvanta.ini").string());
  StationList unwritable(&gone);
  EXPECT_THROW(unwritable.Load(kFirst), SettingsWriteError);
  EXPECT_EQ(unwritable.Count(), 0u);
  EXPECT_THROW(unwritable.Add({"Lost", "http://127.0.0.1:9/lost"}), SettingsWriteError);
  EXPECT_EQ(unwritable.Names(), Names{"Lost"});
  EXPECT_EQ(unwritable.Url(0, "<default>"), "<default>");
  EXPECT_EQ(unwritable.Add({"LOST", "http://x/"}), Refusal::Duplicate);
  EXPECT_TRUE(unwritable.Stored().empty());
  EXPECT_EQ(unwritable.Known(), (Stations{{"Lost", ""}}));

  // Without a settings file at all, the same with the window's words.
  StationList none(nullptr);
  EXPECT_THROW(none.Load(kFirst), std::runtime_error);
  try {
    none.Add({"Lost", "http://127.0.0.1:9/lost"});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The settings file is not available");
  }
  EXPECT_EQ(none.Names(), Names{"Lost"});
  none.Remove(0);
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(stations.Count(), 3u);  // the other list is untouched
}

TEST(StationListNames, FoldLikeTheFile) {
  // Two names are one station exactly when the file reads them as one key.
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  const struct {
    std::string written;
    std::string asked;
    bool same;
  } cases[] = {
      {"Jazz", "JAZZ", true},    {"Радио", "рАДИО", true},  {"Ünïcödé", "üNÏCÖDÉ", true},
      {"Jazz", "Jazz 2", false}, {"Radio", "Rádio", false}, {"a b", "a  b", false},
  };
  for (const auto& c : cases) {
    WriteBytes(path, "[urls]\n" + c.written + "=http://x/\n");
    SettingsFile file(path);
    EXPECT_EQ(file.ReadString("urls", c.asked, "") == "http://x/", c.same) << c.written << " / " << c.asked;
    EXPECT_EQ(SettingsFile::FoldName(c.written) == SettingsFile::FoldName(c.asked), c.same)
        << c.written << " / " << c.asked;
    StationList list(&file);
    list.Load(kFirst);
    EXPECT_EQ(list.Contains(c.asked), c.same) << c.written << " / " << c.asked;
  }
}

TEST(StationListNames, CasePairsNeverReplaceAnotherStationsEntry) {
  // A stored station and a name arriving by the add dialog, an import or the directory's
  // add. `same`: one station (the file's fold or full case folding says so), so the
  // arriving one is refused by Add and renamed by an import plan. Either way the stored
  // address stays, and the arriving one is stored under a key of its own.
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  const struct {
    std::string stored;
    std::string arriving;
    bool same;
  } cases[] = {
      {"Istanbul FM", "\u0130stanbul FM", true},                // dotted capital I: "i" in the file
      {"istanbul fm", "\u0130STANBUL FM", true},                //
      {"i\u0307zmir", "\u0130zmir", true},                     // "i" + dot above, as full folding spells "İ"
      {"\u039F\u0394\u039F\u03A3 FM", "\u03BF\u03B4\u03BF\u03C2 fm", true},  // ΟΔΟΣ / οδος: final sigma
      {"Stra\u00DFe FM", "STRASSE FM", true},                    // ß is "ss"
      {"STRA\u1E9EE FM", "stra\u00DFe fm", true},               // capital ẞ: ß in the file
      {"Diyarbak\u0131r FM", "DIYARBAKIR FM", false},            // dotless ı is no I, in either rule
      {"Diyarbak\u0131r FM", "diyarbakir fm", false},            //
      {"\u13E3\u13B3\u13A9", "\uABB3\uAB83\uAB79", true},     // Cherokee capitals / small letters
      {"\u13F0 FM", "\u13F8 fm", true},                         //
      {"\u212A Radio", "k radio", true},                         // the Kelvin sign is a K
      {"\uFB01ve FM", "FIVE FM", true},                          // the fi ligature
      {"Radio", "R\u00E1dio", false},                            // an accent is no case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored + " / " + c.arriving);
    WriteBytes(path, "[urls]\n" + c.stored + "=http://127.0.0.1:9/had\n");
    SettingsFile file(path);
    StationList list(&file);
    list.Load(kFirst);
    EXPECT_EQ(StationNameKey(c.stored) == StationNameKey(c.arriving), c.same);
    // The file's rule is never looser than ours.
    if (SettingsFile::FoldName(c.stored) == SettingsFile::FoldName(c.arriving)) {
      EXPECT_TRUE(c.same);
    }
    EXPECT_EQ(list.Check(c.arriving, "http://127.0.0.1:9/added"), c.same ? Refusal::Duplicate : Refusal::None);

    directory::ParsedPlaylist incoming;
    incoming.stations = {{c.arriving, "http://127.0.0.1:9/imported"}};
    const directory::ImportPlan plan = list.PlanImport(incoming);
    ASSERT_EQ(plan.toAdd.size(), 1u);
    EXPECT_EQ(plan.toAdd[0].name, c.same ? c.arriving + " (2)" : c.arriving);
    EXPECT_EQ(list.Add(plan.toAdd[0]), Refusal::None);

    // Both addresses are in the file, each under its own key.
    const SettingsFile reread(path);
    std::vector<std::string> keys;
    reread.ReadSection("urls", keys);
    EXPECT_EQ(keys, (Names{c.stored, plan.toAdd[0].name}));
    EXPECT_EQ(reread.ReadString("urls", c.stored, ""), "http://127.0.0.1:9/had");
    EXPECT_EQ(reread.ReadString("urls", plan.toAdd[0].name, ""), "http://127.0.0.1:9/imported");
  }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

class StationOrderTest : public StationListTest {};

TEST_F(StationOrderTest, MoveWritesTheListsOrderIntoTheFileInOneWrite) {
  const struct {
    std::size_t from, to;
    Names names;
  } cases[] = {
      {0, 2, {"Beta", "Радио", "Alpha"}},
      {2, 0, {"Радио", "Alpha", "Beta"}},
      {1, 0, {"Beta", "Alpha", "Радио"}},
      {1, 1, {"Alpha", "Beta", "Радио"}},
  };
  for (const auto& c : cases) {
    StationList& stations = Open(kThree + "; a comment stays\r\n[Other]\r\nk=v\r\n");
    ASSERT_TRUE(stations.Move(c.from, c.to));
    EXPECT_EQ(stations.Names(), c.names) << c.from << "->" << c.to;
    if (c.from != c.to) {
      ASSERT_FALSE(changes.empty());
      EXPECT_EQ(changes.back(), std::make_pair(Change::Moved, c.to));
    }
    // The file's order is the list's order, and so is the next start's.
    std::vector<std::string> keys;
    settings->ReadSection(StationList::kSection, keys);
    EXPECT_EQ(keys, c.names);
    EXPECT_EQ(Reopen().Names(), c.names);
    EXPECT_EQ(list->Url(static_cast<std::size_t>(list->IndexOf("Alpha")), ""), "http://127.0.0.1:9/alpha");
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("; a comment stays"), std::string::npos);
    EXPECT_NE(bytes.find("[Other]\r\nk=v"), std::string::npos);
    EXPECT_EQ(settings->ReadString("Orvanta", "url", ""), "http://127.0.0.1:9/beta");
  }
  StationList& stations = Open(kThree);
  EXPECT_FALSE(stations.Move(3, 0));
  EXPECT_FALSE(stations.Move(0, 3));
  EXPECT_EQ(stations.Names(), (Names{"Alpha", "Beta", "Радио"}));
}

TEST_F(StationOrderTest, EditKeepsThePlaceWithTheRulesOfAdding) {
  const struct {
    const char* label;
    std::size_t index;
    StationEntry edited;
    Refusal refusal;
    Names names;  // after
    std::string url;  // of the edited position after
  } cases[] = {
      {"new name and URL", 1, {"Bravo", "http://127.0.0.1:9/bravo"}, Refusal::None, {"Alpha", "Bravo", "Радио"},
       "http://127.0.0.1:9/bravo"},
      {"URL only", 0, {"Alpha", "https://127.0.0.1:9/a2"}, Refusal::None, {"Alpha", "Beta", "Радио"},
       "https://127.0.0.1:9/a2"},
      {"its own name spelt anew", 2, {"РАДИО", "http://127.0.0.1:9/ru"}, Refusal::None, {"Alpha", "Beta", "РАДИО"},
       "http://127.0.0.1:9/ru"},
      {"another station's name", 0, {"beta", "http://x/"}, Refusal::Duplicate, {"Alpha", "Beta", "Радио"},
       "http://127.0.0.1:9/alpha"},
      {"no URL", 0, {"Alpha", " "}, Refusal::Empty, {"Alpha", "Beta", "Радио"}, "http://127.0.0.1:9/alpha"},
      {"not a web address", 0, {"Alpha", "ftp://x/"}, Refusal::UrlNotPlayable, {"Alpha", "Beta", "Радио"},
       "http://127.0.0.1:9/alpha"},
      {"a name the file cannot hold", 0, {"a=b", "http://x/"}, Refusal::NameNotStorable, {"Alpha", "Beta", "Радио"},
       "http://127.0.0.1:9/alpha"},
  };
  for (const auto& c : cases) {
    StationList& stations = Open(kThree);
    EXPECT_EQ(stations.Edit(c.index, c.edited), c.refusal) << c.label;
    EXPECT_EQ(stations.Names(), c.names) << c.label;
    EXPECT_EQ(stations.Url(c.index, "<none>"), c.url) << c.label;
    if (c.refusal == Refusal::None) EXPECT_EQ(changes.back(), std::make_pair(Change::Edited, c.index)) << c.label;
    std::vector<std::string> keys;
    settings->ReadSection(StationList::kSection, keys);
    EXPECT_EQ(keys, c.names) << c.label;
  }
}

}  // namespace
}  // namespace orvanta
