#pragma once
// EBU R128 measurement of the audio that plays (libebur128): the momentary loudness and the
// true peak of each block fed to it. Where the program is built without libebur128 (the
// Windows build) there is no meter: Available() says so and evening out is not offered.
//
// Made on the engine caller's thread (it allocates); add() runs on the audio thread and
// neither allocates nor locks.
#include <memory>
#include <span>

namespace orvanta::engine {

class LoudnessMeter {
 public:
  struct Block {
    double momentaryLufs;  // the last 400 ms; -inf for silence
    double samplePeak;     // of the frames just added, linear, the loudest channel
  };

  static bool Available() noexcept;
  // Null where there is no meter or it could not be made.
  static std::unique_ptr<LoudnessMeter> Make(int channels, int sampleRate);

  virtual ~LoudnessMeter() = default;
  // Interleaved frames in the channels and rate it was made for.
  virtual Block add(std::span<const float> interleaved) noexcept = 0;
  // The true peak of the same frames (4x oversampled; at least their sample peak). It costs
  // four times what add() does, so it is asked for only when a block comes near the ceiling.
  virtual double truePeak(std::span<const float> interleaved) noexcept = 0;
};

}  // namespace orvanta::engine
