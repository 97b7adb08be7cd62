// Splitting a stream title into artist and title.
#include <gtest/gtest.h>

#include "metadata/stream_title.h"

namespace orvanta {
namespace {

// The text splits at the first " - ", so "A - B - C" gives "A" and "B - C", and both halves come
// back trimmed. A dash with nothing before or behind it does not split: the whole trimmed text
// becomes the title, dash included.
TEST(StreamTitleSplit, ArtistAndTitleAtTheFirstSpacedDash) {
  const struct {
    std::u16string text, artist, title;
  } cases[] = {
      {u"Morvessa - Test Tone", u"Morvessa", u"Test Tone"},
      {u"A - B - C", u"A", u"B - C"},
      {u"  Spaced  -  Out  ", u"Spaced", u"Out"},
      {u"Just a title", u"", u"Just a title"},
      {u"Hyphen-ated - Song", u"Hyphen-ated", u"Song"},
      {u"No-spaces-dash", u"", u"No-spaces-dash"},
      {u" - Title only", u"", u"- Title only"},
      {u"Artist only - ", u"", u"Artist only -"},
      {u"", u"", u""},
      {u"Морвесса - Тон", u"Морвесса", u"Тон"},
  };
  // c has to stay a reference: &c - cases is the row number, counted from 0.
  for (const auto& c : cases) {
    const ArtistAndTitle split = SplitStreamTitle(c.text);
    EXPECT_EQ(split.artist, c.artist) << "case " << (&c - cases);
    EXPECT_EQ(split.title, c.title) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace orvanta
