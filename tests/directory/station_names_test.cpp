// The settings file's rules for station names and URLs, and the names made from directory
// and playlist titles.
#include "directory/station_names.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::directory {
namespace {

TEST(StationNames, StorableNamesFollowTheAddDialogsRules) {
  struct Case {
    std::string name;
    bool storable;
  };
  // Position matters: a bracket or semicolon is refused only at the start, and quotes are refused
  // at an end but allowed inside. An equals sign or a line break is refused in the middle as well.
  // The NUL case passes its length of 5, since the string would otherwise stop at "Nul" and be
  // storable.
  const Case cases[] = {
      {"Jazz FM", true},     {"Радио Ретро", true},
      {"Rock [live]", true}, {"It's \"live\" now", true},
      {"a;b", true},         {"", false},
      {"A=B", false},        {"[Section", false},
      {";comment", false},   {"\"Quoted", false},
      {"Quoted'", false},    {"Two\nLines", false},
      {"Car\rriage", false}, {std::string("Nul\0x", 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStorableStationName(c.name), c.storable) << c.name;
}

TEST(StationNames, SafeNamesAreStorableAndKeepWhatTheyCan) {
  struct Case {
    std::string raw;
    std::string safe;
  };
  // Characters are replaced one for one, so a carriage return and line feed leave two spaces, and
  // the bad byte between two spaces leaves three. Spaces at the ends are trimmed. Quotes and
  // brackets inside a name stay, as they do no harm there.
  const Case cases[] = {
      {"Jazz FM", "Jazz FM"},
      {"  padded\t", "padded"},
      {"A=B", "A-B"},
      {"[Live] Rock", "(Live) Rock"},
      {"[A [b] c] d]", "(A [b] c) d]"},  // the bracket that closes the first one
      {"[Open only", "(Open only"},
      {"Mid [x] y", "Mid [x] y"},
      {";Comment", ":Comment"},
      {"\"Quoted\"", "\u201CQuoted\u201D"},
      {"'single'", "\u2018single\u2019"},
      {"Line\nbreak\r\nhere", "Line break  here"},
      {std::string("Nul\0in", 6), "Nul in"},
      {"bad \xFF utf8", "bad   utf8"},
      {"Радио \"Ретро\" = 101.1", "Радио \"Ретро\" - 101.1"},
      {"\n\t ", ""},
  };
  for (const Case& c : cases) {
    const std::string safe = SafeStationName(c.raw);
    EXPECT_EQ(safe, c.safe) << c.raw;
    // A name with nothing left in it comes back empty, which is not storable, so callers must be
    // ready for that.
    if (!safe.empty()) {
      EXPECT_TRUE(IsStorableStationName(safe)) << safe;
    }
  }
  // Names have no length limit here, unlike addresses.
  const std::string longName(5000, 'x');
  EXPECT_EQ(SafeStationName(longName), longName);
}

TEST(StationNames, TakenNamesGetANumber) {
  // Numbering starts at 2 and goes up until the predicate says the name is free, so "Jazz" passes
  // over (2).
  const auto taken = [](const std::string& n) { return n == "Jazz" || n == "Jazz (2)" || n == "Rock"; };
  EXPECT_EQ(UniqueStationName("Jazz", taken), "Jazz (3)");
  EXPECT_EQ(UniqueStationName("Rock", taken), "Rock (2)");
  EXPECT_EQ(UniqueStationName("Pop", taken), "Pop");
}

TEST(StationNames, OnlyHttpUrlsWithAHostCount) {
  struct Case {
    std::string url;
    std::string host;
  };
  // The host comes back in lower case, without user, port or IPv6 brackets. An empty host marks an
  // address that does not count, and IsHttpUrl must agree with that in every case.
  const Case cases[] = {
      {"http://example.org/stream", "example.org"},
      {"HTTPS://User:pw@Radio.Example.org:8443/a?b#c", "radio.example.org"},
      {"http://[::1]:8000/live", "::1"},
      {"http://127.0.0.1:8000", "127.0.0.1"},
      {"ftp://example.org/x", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"http://", ""},
      {"http:///path", ""},
      {"example.org/stream", ""},
      {"http://bad host/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(IsHttpUrl(c.url), !c.host.empty()) << c.url;
  }
}

TEST(StationNames, UrlsThatTheFileCannotHoldOrGiveBackWhole) {
  EXPECT_TRUE(IsStorableStationUrl("http://a/b"));
  EXPECT_FALSE(IsStorableStationUrl("http://a/\nb"));
  EXPECT_FALSE(IsStorableStationUrl("\"http://a/b\""));
  EXPECT_TRUE(FitsStoredUrlLength("http://a/" + std::string(kMaxStoredUrlChars - 9, 'x')));
  EXPECT_FALSE(FitsStoredUrlLength("http://a/" + std::string(kMaxStoredUrlChars - 8, 'x')));
}

}  // namespace
}  // namespace orvanta::directory
