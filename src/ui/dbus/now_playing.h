#pragma once
// What the desktop is told about playback: the playback controller's state as the
// media-player interface names it.
#include <string_view>

#include "ui/playback/playback_controller.h"

namespace orvanta::desktop {

// "Playing", "Paused" or "Stopped": buffering already counts as playing, since sound is on
// its way; connecting has no stream yet and counts as stopped.
std::u16string_view PlaybackStatusName(PlaybackController::State state) noexcept;

// Sound is playing or on its way: Pause pauses, Play has nothing to do.
bool Sounding(PlaybackController::State state) noexcept;

}  // namespace orvanta::desktop
