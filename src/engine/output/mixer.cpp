#include "engine/output/mixer.h"

#include <algorithm>
#include <system_error>

namespace orvanta::engine {
namespace {
// ~93 ms at 44.1 kHz. The sound server's buffer follows this size, and it sets how often
// the audio thread wakes: at 1024 frames (23 ms) SDL's PulseAudio client woke ~330 times a
// second and took most of the program's CPU while playing; at 4096 ~70. Stop and Pause stay
// prompt (the device closes in the background); a volume change is heard within this time.
constexpr Uint16 kDeviceFrames = 4096;
// The start-up probe that learns the device's rate opens and closes the device at once.
// Closing waits for the audio thread's current period: ~190 ms at 4096 frames, ~50 ms at
// this size, so the first Play never waits for it.
constexpr Uint16 kProbeFrames = 1024;
// A device that opens in the middle of a waveform starts with a short fade, not a click.
constexpr std::size_t kFadeInFrames = 256;
}  // namespace

Mixer::Mixer(const std::string& driver, const std::string& diskFile, int frequency) : subsystem_(driver) {
  if (!subsystem_.ok()) return;
  wanted_.freq = frequency;
  wanted_.format = AUDIO_F32SYS;
  wanted_.channels = static_cast<Uint8>(channels_);
  wanted_.callback = &Mixer::Callback;
  wanted_.userdata = this;
  if (driver == "disk" && !diskFile.empty()) deviceName_ = diskFile;
  // Reopening would start the output file over.
  closeWhenIdle_ = driver != "disk";
  wanted_.samples = closeWhenIdle_ ? kProbeFrames : kDeviceFrames;
  // Our resampler converts to whatever rate the device prefers; SDL keeps format and channels.
  if (!openDevice(SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE)) return;
  opened_ = true;
  rate_ = device_->obtained().freq;
  // Later opens ask for exactly the rate this one gave, so the streams' format stays right,
  // and for the full period.
  wanted_.freq = device_->obtained().freq;
  wanted_.samples = closeWhenIdle_ ? kDeviceFrames : device_->obtained().samples;
  {
    std::lock_guard lock(mutex_);
    const auto frames = std::max<std::size_t>(device_->obtained().samples, wanted_.samples);
    scratch_.assign(frames * static_cast<std::size_t>(channels_) * 2, 0.0f);
  }
  if (closeWhenIdle_) {
    retireDevice();  // nothing plays yet
  } else {
    device_->setPaused(true);
  }
}

bool Mixer::openDevice(int allowedChanges) {
  waitForRetiredDevice();
  const std::string& name = !deviceName_.empty() ? deviceName_ : fellBack_ ? std::string() : chosen_;
  auto device = std::make_unique<SdlDevice>(name.empty() ? nullptr : name.c_str(), wanted_, allowedChanges);
  if (!device->ok() && !name.empty() && deviceName_.empty()) {
    // Gone between the listing and the open: the default plays until it is back.
    fellBack_ = true;
    device = std::make_unique<SdlDevice>(nullptr, wanted_, allowedChanges);
  }
  if (!device->ok()) return false;
  device_ = std::move(device);
  return true;
}

void Mixer::reopen() {
  if (!device_) return;  // nothing plays: the next open takes the device chosen now
  retireDevice();
  if (!openDevice(0)) return;
  bool playing = false;
  {
    std::lock_guard lock(mutex_);
    fadeInLeft_ = kFadeInFrames;
    playing = !playing_.empty();
  }
  if (playing) device_->setPaused(false);
}

std::vector<std::string> Mixer::deviceNames() const {
  std::vector<std::string> names;
  if (!subsystem_.ok() || !deviceName_.empty()) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  return names;
}

void Mixer::setDevice(const std::string& name) {
  if (!opened_ || !deviceName_.empty()) return;
  const auto names = deviceNames();
  const bool fellBack = !name.empty() && std::find(names.begin(), names.end(), name) == names.end();
  // The choice as it stands (the stored one handed over at start): the open device stays.
  if (name == chosen_ && fellBack == fellBack_) return;
  chosen_ = name;
  fellBack_ = fellBack;
  reopen();
}

Mixer::DeviceChange Mixer::followDevice() {
  if (!opened_ || !deviceName_.empty() || chosen_.empty()) return DeviceChange::kNone;
  const auto names = deviceNames();
  const bool listed = std::find(names.begin(), names.end(), chosen_) != names.end();
  if (!fellBack_) {
    if (listed && !(device_ && device_->lost())) return DeviceChange::kNone;
    fellBack_ = true;
    reopen();
    return DeviceChange::kFellBack;
  }
  if (!listed) return DeviceChange::kNone;
  fellBack_ = false;
  reopen();
  // It went again before it could be opened: still on the default.
  return fellBack_ ? DeviceChange::kNone : DeviceChange::kRestored;
}

void Mixer::retireDevice() {
  waitForRetiredDevice();
  try {
    retired_ = std::async(std::launch::async, [device = std::move(device_)]() mutable { device.reset(); });
  } catch (const std::system_error&) {
    device_.reset();  // no thread to spare: close it here
  }
}

void Mixer::waitForRetiredDevice() {
  if (retired_.valid()) retired_.get();
}

Mixer::~Mixer() {
  waitForRetiredDevice();
  device_.reset();  // closes the device; the callback has returned for good
  std::lock_guard lock(mutex_);
  playing_.clear();
}

bool Mixer::add(std::shared_ptr<PlaybackSource> source) {
  if (!opened_) return false;
  {
    std::lock_guard lock(mutex_);
    if (std::find(playing_.begin(), playing_.end(), source) != playing_.end()) return true;
  }
  bool opened = false;
  if (!device_) {
    if (!openDevice(0)) return false;
    opened = true;
  }
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = playing_.empty();
    playing_.push_back(std::move(source));
    if (opened) fadeInLeft_ = kFadeInFrames;
  }
  if (first) device_->setPaused(false);
  return true;
}

void Mixer::remove(const PlaybackSource* source) {
  bool empty = false;
  std::shared_ptr<PlaybackSource> removed;  // released outside the lock
  {
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(playing_.begin(), playing_.end(), [&](const auto& p) { return p.get() == source; });
    if (it == playing_.end()) return;
    removed = std::move(*it);
    playing_.erase(it);
    empty = playing_.empty();
  }
  // An idle device costs nothing and keeps the sound server quiet.
  if (empty && device_) {
    if (closeWhenIdle_) {
      retireDevice();
    } else {
      device_->setPaused(true);
    }
  }
}

bool Mixer::contains(const PlaybackSource* source) const {
  std::lock_guard lock(mutex_);
  return std::any_of(playing_.begin(), playing_.end(), [&](const auto& p) { return p.get() == source; });
}

void Mixer::Callback(void* self, Uint8* stream, int length) {
  auto* out = reinterpret_cast<float*>(stream);
  static_cast<Mixer*>(self)->mix(std::span(out, static_cast<std::size_t>(length) / sizeof(float)));
}

void Mixer::mix(std::span<float> out) noexcept {
  std::fill(out.begin(), out.end(), 0.0f);
  std::lock_guard lock(mutex_);
  if (scratch_.size() < out.size()) return;  // SDL keeps its buffer size; silence if it ever did not
  const auto scratch = std::span(scratch_).first(out.size());
  for (const auto& source : playing_) source->mixInto(out, scratch);
  const auto channels = static_cast<std::size_t>(channels_);
  for (std::size_t frame = 0; fadeInLeft_ > 0 && (frame + 1) * channels <= out.size(); ++frame, --fadeInLeft_) {
    const float gain = static_cast<float>(kFadeInFrames - fadeInLeft_) / static_cast<float>(kFadeInFrames);
    for (std::size_t c = 0; c < channels; ++c) out[frame * channels + c] *= gain;
  }
}

}  // namespace orvanta::engine
