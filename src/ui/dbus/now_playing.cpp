/*
 * Translates the playback controller's states into the media-player interface's words and groups
 * those in which sound is on or coming.
 */
#include "ui/dbus/now_playing.h"

namespace orvanta::desktop {

std::u16string_view PlaybackStatusName(PlaybackController::State state) noexcept {
  switch (state) {
    case PlaybackController::State::Buffering:
    case PlaybackController::State::Playing:
      return u"Playing";
    case PlaybackController::State::Paused:
      return u"Paused";
    case PlaybackController::State::Stopped:
    case PlaybackController::State::Connecting:
      // Leaves the switch for the common return at the end.
      break;
  }
  return u"Stopped";
}

bool Sounding(PlaybackController::State state) noexcept {
  // These must stay the states that PlaybackStatusName calls Playing.
  return state == PlaybackController::State::Playing || state == PlaybackController::State::Buffering;
}

}  // namespace orvanta::desktop
