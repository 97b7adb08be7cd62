// Reading M3U/PLS/XSPF, writing M3U8/PLS, and what an import adds.
#include "directory/playlist_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::directory {
namespace {

using Stations = std::vector<StationEntry>;

// The extension is matched without regard to case. Sniffing looks at the content alone, past a
// byte order mark or leading spaces.
TEST(PlaylistFiles, FormatByExtensionAndByContent) {
  EXPECT_EQ(FormatFromFileName("/a/b.M3U"), PlaylistFormat::M3u);
  EXPECT_EQ(FormatFromFileName("x.m3u8"), PlaylistFormat::M3u);
  EXPECT_EQ(FormatFromFileName("x.Pls"), PlaylistFormat::Pls);
  EXPECT_EQ(FormatFromFileName("x.xspf"), PlaylistFormat::Xspf);
  EXPECT_EQ(FormatFromFileName("x.txt"), PlaylistFormat::Unknown);
  EXPECT_EQ(SniffFormat("\xEF\xBB\xBF[playlist]\nFile1=http://a/"), PlaylistFormat::Pls);
  EXPECT_EQ(SniffFormat("  <?xml version=\"1.0\"?><playlist>"), PlaylistFormat::Xspf);
  EXPECT_EQ(SniffFormat("#EXTM3U\n"), PlaylistFormat::M3u);
  // A bare address with no header is enough to count as M3U.
  EXPECT_EQ(SniffFormat("http://a/b\n"), PlaylistFormat::M3u);
  // The literal is split because a hex escape takes in every hex digit after it, and the E would
  // become part of it.
  EXPECT_EQ(SniffFormat("\x7F"
                        "ELF"),
            PlaylistFormat::Unknown);
}

TEST(PlaylistFiles, M3uTitlesHostsAndRefusedLines) {
  // The first title follows a quoted attribute that has a comma of its own, so the title must
  // start at the first comma outside quotes and keep its later commas. The byte order mark, the
  // mixed line ends and the blank line between a title and its address must not matter either.
  const std::string m3u =
      "\xEF\xBB\xBF#EXTM3U\r\n"
      "#EXTINF:-1 tvg-logo=\"http://x/a,b.png\",Jazz, Blues & More\r\n"
      "http://jazz.example.org/live\r\n"
      "\r\n"
      "# a comment\n"
      "https://rock.example.org:8443/mp3\n"
      "#EXTINF:123,Local file\n"
      "/home/me/music.mp3\n"
      "#EXTINF:-1,Stream over FTP\n"
      "ftp://example.org/a\n"
      "#EXTINF:-1,Радио\n"
      "http://radio.example.ru/\n";
  const ParsedPlaylist p = ParsePlaylist(m3u, PlaylistFormat::M3u);
  // The second station has no #EXTINF line, so its name stays empty: a title serves one address
  // and is not carried over to the next.
  EXPECT_EQ(p.stations, (Stations{{"Jazz, Blues & More", "http://jazz.example.org/live"},
                                  {"", "https://rock.example.org:8443/mp3"},
                                  {"Радио", "http://radio.example.ru/"}}));
  // Only the local path and the ftp address count as refused; blank lines and comments are passed
  // over without being counted.
  EXPECT_EQ(p.refused, 2);
  ASSERT_EQ(p.refusedEntries.size(), 2u);
  EXPECT_EQ(p.refusedEntries[0].entry, "Local file");
  EXPECT_EQ(p.refusedEntries[0].reason, "not http(s)");
  EXPECT_EQ(p.refusedEntries[1].entry, "Stream over FTP");
  EXPECT_EQ(p.refusedEntries[1].reason, "not http(s)");
}

TEST(PlaylistFiles, RefusedEntriesSayWhy) {
  // Entry 1 has a title but no File line, and entry 2 has a File line with nothing after it; both
  // lack an address. Entry 3 has no title, which is no reason to refuse it.
  const std::string pls = "[playlist]\nTitle1=Nameless\nFile2=\nTitle2=Empty\nFile3=http://ok.example/\n";
  const ParsedPlaylist p = ParsePlaylist(pls, PlaylistFormat::Pls);
  ASSERT_EQ(p.refusedEntries.size(), 2u);
  EXPECT_EQ(p.refusedEntries[0].entry, "Nameless");
  EXPECT_EQ(p.refusedEntries[0].reason, "no address");
  EXPECT_EQ(p.refusedEntries[1].entry, "Empty");
  EXPECT_EQ(p.refusedEntries[1].reason, "no address");
  // The second half tests the refusals made by PlanImport, which come on top of those made while
  // parsing.
  ParsedPlaylist incoming;
  incoming.stations = {{"Too long", "http://long.example/" + std::string(3000, 'x')},
                       {"", "http://broken.example/a\nb"}};
  const ImportPlan plan = PlanImport(incoming, {});
  ASSERT_EQ(plan.refusedEntries.size(), 2u);
  EXPECT_EQ(plan.refusedEntries[0].reason, "too long");
  // An entry without a title is reported by its address, so the user can still tell which one was
  // left out.
  EXPECT_EQ(plan.refusedEntries[1].entry, "http://broken.example/a\nb");
  EXPECT_EQ(plan.refusedEntries[1].reason, "unreadable");
  EXPECT_EQ(plan.refused, 2);
}

TEST(PlaylistFiles, Latin1M3uIsReadAsLatin1) {
  // The byte E9 followed by a space is not valid UTF-8, so the text has to be taken as Latin-1,
  // where E9 is U+00E9. The expected name is the same letter in UTF-8.
  const ParsedPlaylist p = ParsePlaylist("#EXTINF:-1,Caf\xE9 FM\nhttp://cafe/\n", PlaylistFormat::M3u);
  ASSERT_EQ(p.stations.size(), 1u);
  EXPECT_EQ(p.stations[0].name, "Caf\u00E9 FM");
}

TEST(PlaylistFiles, PlsByEntryNumber) {
  // File2 stands before file1 to show that the number sets the order, not the line. Keys match in
  // any case and with spaces around the equals sign, and the value begins after the first equals
  // sign, so "Two = 2" survives whole.
  const std::string pls =
      "[playlist]\n"
      "NumberOfEntries=4\n"
      "File2=http://two.example/\n"
      "Title2=Two = 2\n"
      "file1 = http://one.example/\n"
      "TITLE1=One\n"
      "Title3=Only a title\n"
      "File4=rtsp://four.example/\n"
      "FileX=http://not-a-number/\n"
      "Version=2\n";
  const ParsedPlaylist p = ParsePlaylist(pls, PlaylistFormat::Pls);
  EXPECT_EQ(p.stations, (Stations{{"One", "http://one.example/"}, {"Two = 2", "http://two.example/"}}));
  // Entry 3 has no address and entry 4 is rtsp. FileX has no number, so it is no entry at all and
  // is not counted.
  EXPECT_EQ(p.refused, 2);
}

TEST(PlaylistFiles, XspfTracksWithEntitiesCdataAndNesting) {
  // Each track holds one trap: a second location that must lose to the first, CDATA whose markup
  // characters are plain text, and a title nested in an extension that must not replace the
  // track's own. The address in the comment and the title of the list itself must not show up in
  // the result.
  const std::string xspf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- <track><location>http://commented.out/</location></track> -->
<playlist version="1" xmlns="http://xspf.org/ns/0/">
  <title>My list</title>
  <trackList>
    <track>
      <title>Rock &amp; Roll &#x263A; &#9731;</title>
      <location>http://rock.example/?a=1&amp;b=2</location>
      <location>http://second.location/</location>
    </track>
    <track><location><![CDATA[https://cdata.example/a&b]]></location><title><![CDATA[<Raw> & Title]]></title></track>
    <track>
      <extension application="x"><title>Not this</title></extension>
      <title>Real title</title>
      <location>http://nested.example/</location>
    </track>
    <track><title>No location</title></track>
    <track><location>file:///tmp/a.mp3</location></track>
  </trackList>
</playlist>)";
  const ParsedPlaylist p = ParsePlaylist(xspf, PlaylistFormat::Xspf);
  // The hex and decimal references must both be decoded: 9731 is hex 2603, hence the second
  // symbol.
  EXPECT_EQ(p.stations, (Stations{{"Rock & Roll \u263A \u2603", "http://rock.example/?a=1&b=2"},
                                  {"<Raw> & Title", "https://cdata.example/a&b"},
                                  {"Real title", "http://nested.example/"}}));
  // The track without a location and the one with a file: address.
  EXPECT_EQ(p.refused, 2);
}

TEST(PlaylistFiles, WrittenListsReadBackUnchanged) {
  // The names carry the characters that each format gives a meaning to: equals signs, quotes,
  // brackets, semicolons and commas. The last name is 3000 characters long, to show that names are
  // not cut on the way.
  const Stations stations{{"Радио \"Ретро\" = 101,1", "http://retro.example/live?x=1&y=2"},
                          {"[Brackets] and ;semicolons;", "https://b.example:8443/"},
                          {"Comma, after, comma", "http://c.example/"},
                          {std::string(3000, 'L'), "http://long.example/"}};
  const std::string m3u = WriteM3u8(stations);
  // These eight characters are compared from the very start, so the written list has no byte order
  // mark.
  EXPECT_EQ(m3u.substr(0, 8), "#EXTM3U\n");
  EXPECT_NE(m3u.find("#EXTINF:-1,Comma, after, comma\nhttp://c.example/\n"), std::string::npos);
  EXPECT_EQ(ParsePlaylist(m3u, PlaylistFormat::M3u).stations, stations);
  const std::string pls = WritePls(stations);
  EXPECT_NE(pls.find("NumberOfEntries=4\nVersion=2\n"), std::string::npos);
  EXPECT_EQ(ParsePlaylist(pls, PlaylistFormat::Pls).stations, stations);
  // An empty list must still be written as something that parses, with no stations in it.
  EXPECT_EQ(ParsePlaylist(WriteM3u8({}), PlaylistFormat::M3u).stations, Stations{});
}

TEST(PlaylistFiles, ImportAddsNewUrlsWithSafeUniqueNames) {
  // Nine entries come in: five are added, two are already there and two are refused.
  ParsedPlaylist incoming;
  // A refusal already counted by the parser, which the plan must carry on into its own total.
  incoming.refused = 1;
  incoming.stations = {{"Jazz", "http://jazz.example/new"},             // name taken: " (2)"
                       {"Rock", "http://rock.example/"},                // URL already listed
                       {"jazz", "http://jazz2.example/"},               // taken in other case: " (3)"
                       {"", "http://host-only.example:8000/x"},         // named after the host
                       {"A=B", "http://ab.example/"},                   // made safe
                       {"Dup", "http://dup.example/"},                  // the first of two
                       {"Dup again", "http://dup.example/"},            // same URL as the line before
                       {"Long", "http://l/" + std::string(3000, 'x')},  // read back cut: refused
                       {"Quoted", "\"http://q.example/\""}};
  // Rock is listed here as "Rock FM", so only its address can show that it is already there.
  const Stations existing{{"Jazz", "http://jazz.example/"}, {"Rock FM", "http://rock.example/"}};
  const ImportPlan plan = PlanImport(incoming, existing);
  // "jazz" gets (3) because "Jazz (2)" was handed out two entries earlier: names added by the same
  // import count as taken too. The added name keeps its own lower case.
  EXPECT_EQ(plan.toAdd, (Stations{{"Jazz (2)", "http://jazz.example/new"},
                                  {"jazz (3)", "http://jazz2.example/"},
                                  {"host-only.example", "http://host-only.example:8000/x"},
                                  {"A-B", "http://ab.example/"},
                                  {"Dup", "http://dup.example/"}}));
  // Rock matches an existing station, and "Dup again" matches one added earlier in this import.
  EXPECT_EQ(plan.alreadyThere, 2);
  // The one brought in, plus the address that is too long and the one in quotes.
  EXPECT_EQ(plan.refused, 3);
}

}  // namespace
}  // namespace orvanta::directory
