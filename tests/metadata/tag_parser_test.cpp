/*
 * Checks how ParseTags turns a stream's metadata block and its header lines into the texts the
 * program displays, and how the decoding and composing functions behave on their own. The tests
 * are mostly tables of input and expected text, each row with a label that names it when it fails.
 * The metadata block supplies the title and the header lines supply station, bitrate, genre and
 * address; either input may be absent. A result without a value differs from an empty text, and
 * many rows exist to keep the two apart. The tests share no state and can run in any order.
 */
#include "metadata/tag_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf_text.h"

namespace orvanta {
namespace {

using namespace std::string_literals;
using Text = std::optional<std::u16string>;

// The quotes make an empty text visible as "" in a failure message, distinct from a result that
// has no value.
std::string Show(const Text& t) {
  return t ? "\"" + Utf16ToUtf8(*t) + "\"" : "(unchanged)";
}

// A quoted title ends where its quote is followed by a semicolon, not at the first quote or
// semicolon, so "It's 5 o'clock; somewhere" survives whole. The first such pair counts: with
// StreamUrl behind it, the title still stops at "Artist - Song". An unquoted value ends at the
// semicolon, and a missing terminator means the title runs to the end.
TEST(ParseTags, Titles) {
  const struct {
    const char* label;
    // A digit behind a hex escape is written as an escape too, as in \x80\x39 for the euro sign
    // and 9: \x809 would be read as one number.
    const char* meta;
    // No value when the block lacks the key in this exact letter case; an empty text when the key
    // is there with nothing in it.
    Text title;
  } cases[] = {
      {"title then more fields", "StreamTitle='Artist - Song';StreamUrl='http://x/';", u"Artist - Song"},
      {"title holding ;", "StreamTitle='Rock; Roll';StreamUrl='';", u"Rock; Roll"},
      {"title holding '", "StreamTitle='Don't Stop';", u"Don't Stop"},
      {"title holding ' and ;", "StreamTitle='It's 5 o'clock; somewhere';", u"It's 5 o'clock; somewhere"},
      {"other fields first", "StreamUrl='http://x/';StreamTitle='Song';", u"Song"},
      {"; before the title", "a;StreamTitle='Song';", u"Song"},
      {"no closing ;", "StreamTitle='Song'", u"Song"},
      {"no closing quote", "StreamTitle='Song", u"Song"},
      {"blanks trimmed", "StreamTitle='  Song \t';", u"Song"},
      {"empty title", "StreamTitle='';", u""},
      {"nothing behind the key", "StreamTitle=", u""},
      {"double quotes", "StreamTitle=\"Song; B\";", u"Song; B"},
      {"unquoted value", "StreamTitle=Song;StreamUrl='';", u"Song"},
      {"key in other letter case", "streamtitle='Song';", std::nullopt},
      {"no title field", "StreamUrl='http://x/';", std::nullopt},
      {"empty block", "", std::nullopt},
      {"UTF-8",
       "StreamTitle='\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x80\x94 \xF0\x9F\x8E\xB5';",
       u"\u041F\u0440\u0438\u0432\u0435\u0442 \u2014 \U0001F3B5"},
      {"Windows-1252", "StreamTitle='Caf\xE9 \x93Noir\x94 \x80\x39';", u"Caf\u00E9 \u201CNoir\u201D \u20AC9"},
  };
  for (const auto& c : cases) {
    const TagDisplay d = ParseTags(c.meta, nullptr);
    EXPECT_EQ(d.title, c.title) << c.label << ": got " << Show(d.title);
  }
  // Both inputs may be null at once.
  EXPECT_EQ(ParseTags(nullptr, nullptr).title, std::nullopt);
}

// The rows fill these fields by position, and six of them share one type, so a changed order would
// still compile while comparing the wrong texts.
struct HeaderCase {
  const char* label;
  // Needs the s suffix on its literals: built from a plain char pointer, the string would end at
  // the first NUL and lose the later lines.
  std::string headers;  // NUL-separated, closed by an empty line
  Text name;
  // "Station: ", then "[128 Kbps] " if there is a bitrate, then the name. The order of the header
  // lines does not matter, and a bitrate alone is enough to set it.
  Text caption;
  // Depends on the name alone: it leaves out the bitrate and has no value without a name line.
  Text widgetStation;
  Text genre;
  Text url;
  // Comes from the same line as url, so both are set or both are not. Blanks around the address
  // are kept in both.
  Text hint;
};

TEST(ParseTags, HeaderLines) {
  // A header name without a colon is skipped, while one with a colon and nothing behind it gives
  // an empty value. Repeated lines replace each other: names A and B give "Station: B".
  const HeaderCase cases[] = {
      {"name then bitrate",
       "ICY 200 OK\0icy-name:Radio X\0icy-br:128\0\0"s,
       u"Radio X",
       u"Station: [128 Kbps] Radio X",
       u"Station: Radio X",
       {},
       {},
       {}},
      {"bitrate then name",
       "HTTP/1.0 200 OK\0icy-br:128\0icy-name:Radio X\0\0"s,
       u"Radio X",
       u"Station: [128 Kbps] Radio X",
       u"Station: Radio X",
       {},
       {},
       {}},
      {"name only",
       "icy-name:Radio X\0\0"s,
       u"Radio X",
       u"Station: Radio X",
       u"Station: Radio X",
       {},
       {},
       {}},
      {"bitrate only", "icy-br:64\0\0"s, {}, u"Station: [64 Kbps] ", {}, {}, {}, {}},
      {"header names in any letter case", "Icy-Name:A\0ICY-BR:96\0Icy-Genre:Jazz\0ICY-URL:http://a/\0\0"s,
       u"A", u"Station: [96 Kbps] A", u"Station: A", u"Genre: Jazz", u"Stream url: http://a/",
       u"Click to visit http://a/"},
      {"name and bitrate trimmed, genre and url not",
       "icy-name:  Radio X \0icy-br: 128 \0icy-genre: Jazz \0icy-url: http://a/ \0\0"s, u"Radio X",
       u"Station: [128 Kbps] Radio X", u"Station: Radio X", u"Genre:  Jazz ", u"Stream url:  http://a/ ",
       u"Click to visit  http://a/ "},
      {"the last line of a kind wins",
       "icy-name:A\0icy-name:B\0icy-genre:x\0icy-genre:y\0\0"s,
       u"B",
       u"Station: B",
       u"Station: B",
       u"Genre: y",
       {},
       {}},
      {"reading stops at the first empty line",
       "icy-name:A\0\0icy-genre:G\0\0"s,
       u"A",
       u"Station: A",
       u"Station: A",
       {},
       {},
       {}},
      {"other lines skipped",
       "icy-notice1:x\0icy-name\0icy-pub:1\0content-type:audio/mpeg\0\0"s,
       {},
       {},
       {},
       {},
       {},
       {}},
      {"no lines at all", "\0"s, {}, {}, {}, {}, {}, {}},
      {"Windows-1252 name",
       "icy-name:Caf\xE9\0\0"s,
       u"Caf\u00E9",
       u"Station: Caf\u00E9",
       u"Station: Caf\u00E9",
       {},
       {},
       {}},
      {"UTF-8 name",
       "icy-name:\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\0\0"s,
       u"\u0420\u0430\u0434\u0438\u043E",
       u"Station: \u0420\u0430\u0434\u0438\u043E",
       u"Station: \u0420\u0430\u0434\u0438\u043E",
       {},
       {},
       {}},
      {"empty values", "icy-name:\0icy-genre:\0icy-url:\0\0"s, u"", u"Station: ", u"Station: ", u"Genre: ",
       u"Stream url: ", u"Click to visit "},
  };
  for (const auto& c : cases) {
    // The pointer carries no length, so only the empty line tells the parser where the headers
    // end.
    const TagDisplay d = ParseTags(nullptr, c.headers.c_str());
    EXPECT_EQ(d.title, std::nullopt) << c.label;
    EXPECT_EQ(d.stationName, c.name) << c.label << ": " << Show(d.stationName);
    EXPECT_EQ(d.groupCaption, c.caption) << c.label << ": " << Show(d.groupCaption);
    EXPECT_EQ(d.widgetStation, c.widgetStation) << c.label << ": " << Show(d.widgetStation);
    EXPECT_EQ(d.genreText, c.genre) << c.label << ": " << Show(d.genreText);
    EXPECT_EQ(d.streamUrlText, c.url) << c.label << ": " << Show(d.streamUrlText);
    EXPECT_EQ(d.streamUrlHint, c.hint) << c.label << ": " << Show(d.streamUrlHint);

    // The bounded form reads the same from the same bytes.
    const TagDisplay bounded = ParseTags(std::nullopt, std::string_view(c.headers));
    // The caption combines name and bitrate, so this one comparison covers both lines.
    EXPECT_EQ(bounded.groupCaption, d.groupCaption) << c.label;
    EXPECT_EQ(bounded.genreText, d.genreText) << c.label;
  }
}

TEST(ParseTags, HeadersAreReadAlsoWhenTheMetadataHasNoTitle) {
  const std::string headers = "icy-name:Radio X\0icy-genre:Jazz\0\0"s;
  // Another field, an empty block and text with no field at all: none of them may keep the headers
  // from being read.
  for (const char* meta : {"StreamUrl='http://x/';", "", "garbage"}) {
    const TagDisplay d = ParseTags(meta, headers.c_str());
    EXPECT_EQ(d.title, std::nullopt) << meta;
    EXPECT_EQ(d.groupCaption, u"Station: Radio X") << meta;
    EXPECT_EQ(d.genreText, u"Genre: Jazz") << meta;
  }
  // One call fills the title from the metadata and the station from the headers.
  const TagDisplay both = ParseTags("StreamTitle='Song';", headers.c_str());
  EXPECT_EQ(both.title, u"Song");
  EXPECT_EQ(both.stationName, u"Radio X");
}

TEST(ParseTags, BoundedTextsAreNeverReadPastTheirEnd) {
  // Lines without the closing empty line, and a title without its terminator: the views end
  // where the buffers end (the address sanitizer watches the heap copies).
  const std::string headerBytes = "icy-name:A\0icy-br:8"s;
  // Sized to the exact bytes, with no NUL behind them. A std::string keeps a NUL after its last
  // character, which would hide a read one past the end.
  const std::unique_ptr<char[]> headers(new char[headerBytes.size()]);
  std::copy(headerBytes.begin(), headerBytes.end(), headers.get());
  const std::string metaBytes = "StreamTitle='Song";
  const std::unique_ptr<char[]> meta(new char[metaBytes.size()]);
  std::copy(metaBytes.begin(), metaBytes.end(), meta.get());
  const TagDisplay d = ParseTags(std::string_view(meta.get(), metaBytes.size()),
                                 std::string_view(headers.get(), headerBytes.size()));
  EXPECT_EQ(d.title, u"Song");
  // The 8 is the very last byte, so this caption shows that a final line counts even when only the
  // end of the view closes it.
  EXPECT_EQ(d.groupCaption, u"Station: [8 Kbps] A");
}

// The choice is made once for the whole text, not per character: C3 A9 alone would be one UTF-8
// letter, but the stray E9 behind it turns all three bytes into Windows-1252 characters. The five
// bytes that code page leaves unassigned become the code points of the same number.
TEST(DecodeTagText, Utf8WhenValidElseWindows1252) {
  const struct {
    const char* label;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"ASCII", "abc", u"abc"},
      {"UTF-8", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"Latin-1 range", "\xE9\xFF\xA0", u"\u00E9\u00FF\u00A0"},
      {"1252 specials", "\x80\x8A\x91\x92\x96\x99\x9F", u"\u20AC\u0160\u2018\u2019\u2013\u2122\u0178"},
      {"1252 gaps", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"overlong is no UTF-8", "\xC0\xAF", u"\u00C0\u00AF"},
      {"one bad byte makes it all 1252", "\xC3\xA9\xE9", u"\u00C3\u00A9\u00E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeTagText(c.bytes), c.text) << c.label;
}

// An empty title drops only itself: the fixed words, brackets and blanks around it stay.
TEST(DisplayTexts, ComposedTexts) {
  EXPECT_EQ(NowPlayingText(u"Song"), u"Now playing: Song");
  EXPECT_EQ(NowPlayingText(u""), u"Now playing: ");
  EXPECT_EQ(ApplicationTitleText(u"Song", u"Orvanta"), u"Song (Orvanta)");
  EXPECT_EQ(ApplicationTitleText(u"", u"Orvanta"), u" (Orvanta)");
  const struct {
    const char* label;
    // The title is taken back out of this label by position: "Now playing: " is 13 characters, and
    // what follows is the title. The 12-character text without the blank, or an empty label, gives
    // no title.
    std::u16string lblInfo;
    std::u16string hint;
  } cases[] = {
      {"title shown", u"Now playing: Song", u"Main\rSong\rStation: Radio X"},
      {"design text, 12 characters", u"Now playing:", u"Main\r\rStation: Radio X"},
      {"empty title", u"Now playing: ", u"Main\r\rStation: Radio X"},
      {"empty label", u"", u"Main\r\rStation: Radio X"},
  };
  // The hint has three parts parted by \r, and the middle one stays as an empty line when there is
  // no title.
  for (const auto& c : cases) EXPECT_EQ(TrayHintText(u"Main", c.lblInfo, u"Radio X"), c.hint) << c.label;
}

}  // namespace
}  // namespace orvanta
