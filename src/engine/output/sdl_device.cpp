/*
 * Acquires SDL's audio subsystem and a playback device in constructors that record success, so
 * that each destructor releases only what was really obtained.
 */
#include "engine/output/sdl_device.h"

namespace orvanta::engine {

SdlAudioSubsystem::SdlAudioSubsystem(const std::string& driver) {
  if (!driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
  ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlAudioSubsystem::~SdlAudioSubsystem() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The second argument 0 asks for playback, not capture; SDL opens the device paused, so no
// callback runs until setPaused(false).
SdlDevice::SdlDevice(const char* name, const SDL_AudioSpec& wanted, int allowedChanges)
    : id_(SDL_OpenAudioDevice(name, 0, &wanted, &obtained_, allowedChanges)) {}

SdlDevice::~SdlDevice() {
  if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
}

}  // namespace orvanta::engine
