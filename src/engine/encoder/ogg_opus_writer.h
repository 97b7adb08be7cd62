#pragma once
// Encodes decoded audio (interleaved float, any rate, 1 or 2 channels) into an Ogg/Opus
// file with FFmpeg's libopus encoder. Used for recordings whose source bytes cannot be
// written as they are (HLS segments in MPEG-TS or fragmented MP4).
//
// One thread at a time. A write error (full disk, size limit) is kept in error() and
// every later call does nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/audio_engine.h"

namespace orvanta::engine {

class OggOpusWriter final : public AudioFileWriter {
 public:
  static constexpr int kBitRate = 128000;
  // The FFmpeg encoder and muxer it asks for (scripts/ffmpeg-components.sh builds them in).
  static constexpr const char* kEncoder = "libopus";
  static constexpr const char* kMuxer = "ogg";

  // Null with `error` set when the file cannot be made or the encoder is missing.
  static std::unique_ptr<OggOpusWriter> Open(const std::filesystem::path& path, int sampleRate, int channels,
                                             const std::string& title, std::string& error);
  ~OggOpusWriter() override;

  bool write(std::span<const float> interleaved) override;
  bool finish() override;
  std::string error() const override { return error_; }
  // Samples per channel given to write() so far.
  std::int64_t framesWritten() const noexcept { return framesIn_; }

 private:
  struct Impl;
  explicit OggOpusWriter(std::unique_ptr<Impl> impl);
  bool encodePending(bool flush);
  bool drainPackets();
  bool fail(int averror, const char* what);

  std::unique_ptr<Impl> impl_;
  std::string error_;
  std::int64_t framesIn_ = 0;
  bool finished_ = false;
};

}  // namespace orvanta::engine
