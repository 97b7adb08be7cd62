#pragma once
// Turns the compressed bytes of a ByteRing into float PCM in a PcmFifo.
//
// Threads: run() is the decoder thread and the only user of the FFmpeg contexts.
// The owner's thread waits in waitUntilOpen() and reads info() and the in-stream
// title; both are guarded by `mutex_`. To stop, the owner aborts the ring and the
// fifo (which wakes every blocking read and write) and then calls stop(), which
// also makes FFmpeg's interrupt callback give up.
//
// After a reconnect the ring carries a boundary: the new connection starts at some
// other frame (or, for Ogg, with a new logical stream). The decoder plays out what
// the old demuxer held, then opens a fresh demuxer and codec on the new bytes; the
// fifo and the resampler carry on, so the output never restarts.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/buffer/byte_ring.h"
#include "engine/buffer/pcm_fifo.h"

struct AVFrame;

namespace orvanta::engine {

struct DecoderSettings {
  std::string contentType;  // hint for the demuxer, may be empty
  int outputRate = 44100;
  int outputChannels = 2;
  bool titlesFromComments = false;  // build a StreamTitle from in-stream comments
  // The content type of the connection now delivering (asked again after a
  // reconnect); empty function: `contentType` stays.
  std::function<std::string()> currentContentType;
};

struct StreamFormat {
  std::string codec;    // FFmpeg's codec name
  std::string demuxer;  // FFmpeg's demuxer name
  int sampleRate = 0;
  int channels = 0;
  std::int64_t bitRate = 0;      // bits/s, 0 when unknown
  std::uint64_t probeBytes = 0;  // stream bytes read before the format was known
};

class Decoder {
 public:
  Decoder(ByteRing& input, PcmFifo& output, DecoderSettings settings);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Blocks until the format is known (BASS_OK) or opening failed (its error code), at
  // most until `deadline` (BASS_ERROR_TIMEOUT).
  int waitUntilOpen(std::chrono::steady_clock::time_point deadline);
  StreamFormat format() const;
  // "StreamTitle='Artist - Title';" from the stream's comments; empty when none.
  std::string commentTitle() const;
  // Compressed bytes per second of audio, measured on the audio packets decoded so far
  // (the real rate, whatever the headers promise); empty until kMeasureMicros of audio
  // have been decoded.
  std::optional<double> measuredBytesPerSecond() const;
  // The same for the current connection alone (a reconnect may bring another codec or
  // rate); any thread, no lock.
  std::optional<double> connectionBytesPerSecond() const noexcept;
  // Blocks until measuredBytesPerSecond() has a value, the decoder has ended or stops,
  // or `deadline` passes.
  void waitForMeasurement(std::chrono::steady_clock::time_point deadline);
  static constexpr std::uint64_t kMeasureMicros = 300'000;
  // Asks the thread to end (FFmpeg's interrupt callback sees it); any thread, no wait.
  void requestStop() noexcept;
  void stop();
  // Sees every block of output samples (interleaved float at the output format) on the
  // decoder thread before it enters the fifo; an empty function removes it. Any thread.
  using PcmTap = std::function<void(std::span<const float>)>;
  void setPcmTap(PcmTap tap);

 private:
  void run();
  int open();
  int openDemuxer(const std::string& contentType);
  bool restartAfterBoundary();
  bool skipToBoundary();
  bool drainCodec();
  void decodeLoop();
  bool deliverFrame(const AVFrame& frame);
  bool deliverSamples(std::span<const float> samples);
  void countDecoded(int samples, int rate);
  void updateCommentTitle();
  void signalOpen(int code);

  ByteRing& input_;
  PcmFifo& output_;
  const DecoderSettings settings_;
  std::atomic<bool> stopRequested_{false};

  struct Impl;
  std::unique_ptr<Impl> impl_;  // FFmpeg state, decoder thread only

  mutable std::mutex mutex_;
  std::condition_variable openCv_;
  bool opened_ = false;
  int openResult_ = 0;
  bool ended_ = false;  // the thread has nothing more to decode
  // The real rate: audio packets' bytes against the audio they gave (decoder thread writes).
  std::atomic<std::uint64_t> packetBytes_{0};
  std::atomic<std::uint64_t> decodedMicros_{0};
  std::atomic<std::uint64_t> connectionPacketBytes_{0};  // since the last boundary
  std::atomic<std::uint64_t> connectionMicros_{0};
  StreamFormat format_;
  std::string commentTitle_;
  std::mutex tapMutex_;  // a tap taken away is never called afterwards
  PcmTap tap_;
  std::thread thread_;
};

}  // namespace orvanta::engine
