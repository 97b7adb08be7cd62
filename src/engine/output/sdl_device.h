#pragma once
// SDL's audio subsystem and one opened playback device, each released by its destructor.
#include <SDL2/SDL.h>

#include <string>

namespace orvanta::engine {

// One reference on SDL's audio subsystem. `driver` (e.g. "dummy", "disk") is set as
// a hint before the subsystem starts; empty leaves SDL's own choice.
class SdlAudioSubsystem {
 public:
  explicit SdlAudioSubsystem(const std::string& driver);
  ~SdlAudioSubsystem();
  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
  bool ok() const noexcept { return ok_; }

 private:
  bool ok_ = false;
};

class SdlDevice {
 public:
  // `name` null = the default device (for the disk driver: the output file's path).
  SdlDevice(const char* name, const SDL_AudioSpec& wanted, int allowedChanges);
  ~SdlDevice();
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  bool ok() const noexcept { return id_ != 0; }
  // The device went away (unplugged, the sound server dropped it): SDL plays no more on it.
  bool lost() const noexcept { return id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }
  const SDL_AudioSpec& obtained() const noexcept { return obtained_; }
  // Not while holding a lock the audio callback takes: SDL locks the device.
  void setPaused(bool paused) noexcept { SDL_PauseAudioDevice(id_, paused ? 1 : 0); }

 private:
  SDL_AudioSpec obtained_{};  // before id_: the open call fills it
  SDL_AudioDeviceID id_ = 0;
};

}  // namespace orvanta::engine
