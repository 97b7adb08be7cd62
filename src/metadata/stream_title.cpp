/*
 * Cuts a title at its first spaced hyphen, so "A - B - C" gives artist "A" and title "B - C".
 */
#include "metadata/stream_title.h"

namespace orvanta {
namespace {

std::u16string_view TrimBlanks(std::u16string_view s) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

ArtistAndTitle SplitStreamTitle(std::u16string_view text) {
  // Trimming comes before the search, so " - Song" no longer contains the separator and becomes
  // the title "- Song".
  const std::u16string_view whole = TrimBlanks(text);
  const auto dash = whole.find(u" - ");
  if (dash != std::u16string_view::npos) {
    const std::u16string_view artist = TrimBlanks(whole.substr(0, dash));
    const std::u16string_view title = TrimBlanks(whole.substr(dash + 3));
    if (!artist.empty() && !title.empty()) return {std::u16string(artist), std::u16string(title)};
  }
  return {{}, std::u16string(whole)};
}

}  // namespace orvanta
