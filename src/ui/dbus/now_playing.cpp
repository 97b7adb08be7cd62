#include "ui/dbus/now_playing.h"

namespace orvanta::desktop {
PlaybackState StateOf(const ControllerFacts& facts) noexcept {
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

}  // namespace orvanta::desktop
