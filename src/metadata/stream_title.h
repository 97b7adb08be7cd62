#pragma once
// A stream title split into artist and title, for the desktop's media-player metadata and the
// tags of recorded files. Pure code.
#include <string>
#include <string_view>

namespace orvanta {

struct ArtistAndTitle {
  std::u16string artist;  // empty when the text has no " - "
  std::u16string title;
};

// Stations send "Artist - Title" by convention; the first " - " separates them. Anything else
// is all title. Surrounding blanks are trimmed from both halves; an empty half leaves the
// whole text as the title.
ArtistAndTitle SplitStreamTitle(std::u16string_view text);

}  // namespace orvanta
