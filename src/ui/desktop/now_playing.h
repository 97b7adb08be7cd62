#pragma once
// What the desktop is told about playback: the state of the playback controller as the
// media-player interface names it, and a stream title split into artist and title. Pure code,
// no toolkit, so the rules are tested on their own.
#include <string>
#include <string_view>

namespace orvanta::desktop {

// The playback controller's states, read off the window's fields.
enum class PlaybackState { NoStream, Buffering, Playing, Paused, FailedStart };

struct ControllerFacts {
  bool hasStream = false;  // Channel != 0
  bool insideBufferingWait = false;
  bool resumeCaption = false;  // the Pause button reads "Resume"
  bool spectrumTimerOn = false;
};

PlaybackState StateOf(const ControllerFacts& facts) noexcept;

// "Playing", "Paused" or "Stopped": buffering already counts as playing, since sound is on
// its way; both states without a stream are stopped.
std::u16string_view PlaybackStatusName(PlaybackState state) noexcept;

struct ArtistAndTitle {
  std::u16string artist;  // empty when the text has no " - "
  std::u16string title;
};

// Stations send "Artist - Title" by convention; the first " - " separates them. Anything else
// is all title. Surrounding blanks are trimmed from both halves; an empty half leaves the
// whole text as the title.
ArtistAndTitle SplitStreamTitle(std::u16string_view text);

}  // namespace orvanta::desktop
