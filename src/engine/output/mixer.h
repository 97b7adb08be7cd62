#pragma once
// The output: one SDL playback device whose callback mixes every playing stream.
// While nothing plays the device is closed (a paused SDL device still runs its thread
// and keeps the sound server's stream open, feeding it silence); the first stream to
// play opens it again in the format it had.
//
// Threads: SDL runs callback() on its audio thread; add()/remove() come from the
// engine's caller, one at a time. `mutex_` guards the list of playing sources and is held by the
// callback for one pass, which only copies samples (no allocation, no logging).
// SDL's own device lock is never taken while `mutex_` is held.
// Closing a device waits for its audio thread's current period (up to ~0.2 s with the sound
// server), so a device that is no longer needed is closed on a thread of its own; the next
// open waits for that close, so SDL never opens and closes at the same time.
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/output/sdl_device.h"

namespace orvanta::engine {

// Something the mixer pulls samples from; called on the audio thread only.
class PlaybackSource {
 public:
  virtual ~PlaybackSource() = default;
  // Adds up to mix.size() samples (interleaved, output channels) into `mix`;
  // `scratch` is as large as `mix` and free to use.
  virtual void mixInto(std::span<float> mix, std::span<float> scratch) noexcept = 0;
};

class Mixer {
 public:
  // Opens the device; nullopt-like failure is reported through ok().
  Mixer(const std::string& driver, const std::string& diskFile, int frequency);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The device could be opened at start.
  bool ok() const noexcept { return opened_; }
  // True while the device is open (something plays).
  bool deviceOpen() const noexcept { return device_ != nullptr; }
  int sampleRate() const noexcept { return rate_; }
  int channels() const noexcept { return channels_; }

  // SDL's playback devices by name, the default not among them (none for dummy or disk).
  std::vector<std::string> deviceNames() const;
  // Plays on `name` from now on (empty: the default). While playing the sound moves there at
  // once and the sources play on; a device that is not there plays on the default until
  // followDevice() finds it.
  void setDevice(const std::string& name);
  enum class DeviceChange { kNone, kFellBack, kRestored };
  // The chosen device went away (the sound moves to the default) or came back (the sound
  // moves back to it).
  DeviceChange followDevice();

  // False when the device could not be opened again.
  bool add(std::shared_ptr<PlaybackSource> source);
  void remove(const PlaybackSource* source);
  bool contains(const PlaybackSource* source) const;

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void mix(std::span<float> out) noexcept;

  // Opens the chosen device, or the default when it cannot (then `fellBack_`).
  bool openDevice(int allowedChanges);
  // The open device is replaced by the one openDevice() picks now; the sources play on.
  void reopen();
  // Closes the device in the background; `retired_` tells when it is gone.
  void retireDevice();
  void waitForRetiredDevice();

  SdlAudioSubsystem subsystem_;
  std::string deviceName_;  // the disk driver's file; empty: devices by choice
  std::string chosen_;      // the device asked for; empty: the default
  bool fellBack_ = false;   // the chosen device is away: the default plays
  SDL_AudioSpec wanted_{};
  bool closeWhenIdle_ = true;
  bool opened_ = false;
  std::unique_ptr<SdlDevice> device_;
  std::future<void> retired_;
  int rate_ = 0;
  int channels_ = 2;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PlaybackSource>> playing_;
  std::vector<float> scratch_;  // sized once at open; the callback never allocates
  std::size_t fadeInLeft_ = 0;  // frames of the fade after the device opened
};

}  // namespace orvanta::engine
