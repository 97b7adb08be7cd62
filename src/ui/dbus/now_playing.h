#pragma once
// What the desktop is told about playback: the state of the playback controller as the
// media-player interface names it. Pure code, no toolkit, so the rules are tested on their own.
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

}  // namespace orvanta::desktop
