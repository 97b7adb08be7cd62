/*
 * Holds the toolkit-free rules for reporting playback: facts become a state, a state becomes a
 * status word, and a title is split. The functions depend on their arguments alone.
 */
#include "ui/desktop/now_playing.h"

namespace orvanta::desktop {
namespace {

// Returns a view into the caller's text, empty if it holds only spaces and tabs.
std::u16string_view Trim(std::u16string_view s) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

PlaybackState StateOf(const ControllerFacts& facts) noexcept {
  // Without a stream the caption and the buffering wait do not count.
  if (!facts.hasStream) return facts.spectrumTimerOn ? PlaybackState::FailedStart : PlaybackState::NoStream;
  // A pause during the buffering wait holds the stream until Play's wait ends.
  if (facts.resumeCaption) return PlaybackState::Paused;
  return facts.insideBufferingWait ? PlaybackState::Buffering : PlaybackState::Playing;
}

std::u16string_view PlaybackStatusName(PlaybackState state) noexcept {
  switch (state) {
    case PlaybackState::Buffering:
    case PlaybackState::Playing:
      return u"Playing";
    case PlaybackState::Paused:
      return u"Paused";
    case PlaybackState::NoStream:
    case PlaybackState::FailedStart:
      break;
  }
  return u"Stopped";
}

ArtistAndTitle SplitStreamTitle(std::u16string_view text) {
  // Trimmed before the search, so " - Title" becomes "- Title", which has no separator and is all
  // title.
  const std::u16string_view whole = Trim(text);
  // The first separator decides: "A - B - C" gives the artist "A" and the title "B - C".
  const auto dash = whole.find(u" - ");
  if (dash != std::u16string_view::npos) {
    const std::u16string_view artist = Trim(whole.substr(0, dash));
    const std::u16string_view title = Trim(whole.substr(dash + 3));
    if (!artist.empty() && !title.empty()) return {std::u16string(artist), std::u16string(title)};
  }
  return {{}, std::u16string(whole)};
}

}  // namespace orvanta::desktop
