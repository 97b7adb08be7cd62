/*
 * Turns compressed bytes from the ring into resampled float samples in the FIFO, on a thread that
 * the constructor starts. run() opens demuxer and codec, publishes the result for waitUntilOpen(),
 * then lets decodeLoop() pull packets; frames pass through deliverFrame() for conversion and
 * deliverSamples() for the tap and the blocking write. At a ring boundary the codec is drained and
 * both demuxer and codec are built anew, while the resampler stays. mutex_ guards the open result,
 * format and title; atomics carry the counters and the stop flag.
 */
#include "engine/decoder/decoder.h"

#include <array>
#include <new>
#include <optional>

#include "engine/decoder/format_hint.h"
#include "engine/errors.h"
#include "engine/input/id3_tags.h"
#include "engine/lib/ffmpeg/avio_context.h"
#include "engine/lib/ffmpeg/codec_context.h"
#include "engine/lib/ffmpeg/format_context.h"
#include "engine/lib/ffmpeg/frame_packet.h"
#include "engine/lib/ffmpeg/swr_context.h"
#include "engine/thread_name.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace orvanta::engine {
namespace {

// Small reads keep format detection to a few kilobytes of the stream.
constexpr int kIoBufferBytes = 4096;
constexpr unsigned kMaxProbeBytes = 32 * 1024;  // only when the content type names no demuxer
constexpr std::int64_t kStreamInfoBytes = 8 * 1024;
// MPEG-TS names its streams only in its tables: a little more to find the audio.
constexpr std::int64_t kTransportStreamInfoBytes = 32 * 1024;

// Frees the layout on every way out of a scope. Copying is deleted because a custom layout owns
// heap memory, which two plain copies would both free.
struct ChannelLayout {
  AVChannelLayout layout{};
  ChannelLayout() = default;
  ChannelLayout(const ChannelLayout&) = delete;
  ChannelLayout& operator=(const ChannelLayout&) = delete;
  ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

}  // namespace

// Members are destroyed in reverse order, so `format` goes before the `io` it reads through; keep
// `io` declared first.
struct Decoder::Impl {
  std::unique_ptr<AvioContext> io;
  FormatContext format;
  std::optional<CodecContext> codec;
  SwrContextHandle swr;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  int streamIndex = -1;
  int id3Index = -1;  // timed ID3 metadata beside the audio (HLS in MPEG-TS)
  std::vector<float> converted;
  // What the converter was set up for; a change mid-stream (chained Ogg) rebuilds it.
  int swrRate = 0;
  int swrFormat = -1;
  int swrChannels = 0;
};

Decoder::Decoder(ByteRing& input, PcmFifo& output, DecoderSettings settings)
    : input_(input), output_(output), settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  // Checked before the thread starts: throwing with a joinable std::thread member would terminate
  // the program.
  if (!impl_->packet || !impl_->frame) throw std::bad_alloc();
  thread_ = std::thread([this] { run(); });
}

Decoder::~Decoder() {
  stop();
}

void Decoder::requestStop() noexcept {
  {
    // The flag is atomic, yet it is set under the mutex: otherwise the store and the notify could
    // both fall between a waiter's check and its sleep, and the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stopRequested_.store(true);
  }
  openCv_.notify_all();
}

void Decoder::stop() {
  // This wakes waiters on openCv_ alone. A decoder thread blocked in input_.read() or
  // output_.write() stays there until data, room or an abort() of that buffer comes, and the join
  // waits with it.
  requestStop();
  if (thread_.joinable()) thread_.join();
}

int Decoder::waitUntilOpen(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // A timeout leaves the opening under way, so a later call can still fetch its result.
  if (!openCv_.wait_until(lock, deadline, [&] { return opened_; })) return BASS_ERROR_TIMEOUT;
  return openResult_;
}

namespace {
// Bytes per second of audio, once enough audio has been decoded to tell.
std::optional<double> RateOf(std::uint64_t bytes, std::uint64_t micros) noexcept {
  // Past the threshold, 48,000 bytes over 3,000,000 microseconds give 16,000 bytes per second.
  if (micros < Decoder::kMeasureMicros || bytes == 0) return std::nullopt;
  return static_cast<double>(bytes) * 1e6 / static_cast<double>(micros);
}
}  // namespace

std::optional<double> Decoder::measuredBytesPerSecond() const {
  return RateOf(packetBytes_.load(), decodedMicros_.load());
}

std::optional<double> Decoder::connectionBytesPerSecond() const noexcept {
  // Both counters go back to zero at a reconnect, so there is no value again until the new
  // connection has brought enough audio.
  return RateOf(connectionPacketBytes_.load(), connectionMicros_.load());
}

void Decoder::waitForMeasurement(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  openCv_.wait_until(lock, deadline, [&] {
    // ended_ covers a failed open and a stream too short to reach the threshold. The caller is not
    // told which condition ended the wait.
    return ended_ || stopRequested_.load() || decodedMicros_.load() >= kMeasureMicros;
  });
}

StreamFormat Decoder::format() const {
  std::lock_guard lock(mutex_);
  return format_;
}

std::string Decoder::commentTitle() const {
  std::lock_guard lock(mutex_);
  return commentTitle_;
}

void Decoder::signalOpen(int code) {
  {
    std::lock_guard lock(mutex_);
    opened_ = true;
    openResult_ = code;
  }
  openCv_.notify_all();
}

void Decoder::run() {
  NameThisThread("orv-decoder");
  int result = BASS_ERROR_FILEFORM;
  try {
    result = open();
  } catch (const std::bad_alloc&) {
    result = BASS_ERROR_MEM;
  }
  // Signalled on failure too, and before decodeLoop(), which runs for as long as the stream does;
  // waitUntilOpen() would otherwise sit out its deadline.
  signalOpen(result);
  if (result == BASS_OK) decodeLoop();
  // Also reached after a failed open, so that the FIFO's reader sees an end in either case.
  output_.finish();
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  openCv_.notify_all();
}

int Decoder::open() {
  const int result = openDemuxer(settings_.contentType);
  if (result != BASS_OK) return result;
  Impl& d = *impl_;
  const AVCodecParameters* par = d.format->streams[d.streamIndex]->codecpar;
  {
    std::lock_guard lock(mutex_);
    format_.codec = d.codec->get()->codec->name;
    format_.demuxer = d.format->iformat->name;
    format_.sampleRate = par->sample_rate;
    format_.channels = par->ch_layout.nb_channels;
    format_.bitRate = par->bit_rate > 0 ? par->bit_rate : d.format->bit_rate;
    // Counts what has left the ring, including bytes that still wait unparsed in the I/O buffer.
    format_.probeBytes = input_.totalRead();
  }
  if (settings_.titlesFromComments) updateCommentTitle();
  return BASS_OK;
}

int Decoder::openDemuxer(const std::string& contentType) {
  Impl& d = *impl_;
  // The format context reads through the I/O context: close it first.
  d.streamIndex = -1;
  d.id3Index = -1;
  d.codec.reset();
  d.format.reset();
  d.io = std::make_unique<AvioContext>(
      [this](std::uint8_t* buffer, int size) -> int {
        const std::size_t n = input_.read(std::span(buffer, static_cast<std::size_t>(size)));
        // read() returns 0 for an abort, a boundary and the end alike. The last two both become
        // end of file for FFmpeg; decodeLoop() tells them apart afterwards with atBoundary().
        if (n == 0) return stopRequested_.load() || input_.aborted() ? AVERROR_EXIT : AVERROR_EOF;
        return static_cast<int>(n);
      },
      kIoBufferBytes);
  const AVIOInterruptCB interrupt{
      [](void* self) -> int { return static_cast<Decoder*>(self)->stopRequested_.load() ? 1 : 0; }, this};

  const AVInputFormat* inputFormat = nullptr;
  if (const auto name = DemuxerForContentType(contentType); !name.empty()) {
    // A demuxer that the linked FFmpeg lacks gives null, and so falls back to probing just as an
    // empty name does.
    inputFormat = av_find_input_format(std::string(name).c_str());
  }
  if (inputFormat == nullptr &&
      av_probe_input_buffer2(d.io->get(), &inputFormat, "", nullptr, 0, kMaxProbeBytes) < 0) {
    return BASS_ERROR_FILEFORM;
  }
  // Probing rewinds the I/O context, so the demuxer still sees the stream from its first byte.
  if (d.format.open(d.io->get(), inputFormat, interrupt, nullptr) < 0) return BASS_ERROR_FILEFORM;
  const auto known = [&] {
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
      const AVCodecParameters* p = d.format->streams[i]->codecpar;
      if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0)
        return true;
    }
    return false;
  };
  if (!known()) {
    // Only when the headers did not say: every byte read here delays the start.
    d.format->probesize =
        std::string_view(d.format->iformat->name) == "mpegts" ? kTransportStreamInfoBytes : kStreamInfoBytes;
    // AV_TIME_BASE stands for one second, so this limits the analysis to half a second of stream
    // time, beside the byte limit above.
    d.format->max_analyze_duration = AV_TIME_BASE / 2;
    avformat_find_stream_info(d.format.get(), nullptr);  // best effort; checked below
  }

  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(d.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  // Audio that was found but has no decoder is reported apart from a stream without usable audio.
  if (index == AVERROR_DECODER_NOT_FOUND) return BASS_ERROR_CODEC;
  if (index < 0 || codec == nullptr) return BASS_ERROR_FILEFORM;
  AVStream* stream = d.format->streams[index];
  const AVCodecParameters* par = stream->codecpar;
  if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) return BASS_ERROR_FILEFORM;
  // Other streams are discarded so that their packets need not be handled. The exception is the
  // first timed ID3 stream, kept when titles are wanted.
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    if (static_cast<int>(i) == index) continue;
    if (settings_.titlesFromComments && d.id3Index < 0 &&
        d.format->streams[i]->codecpar->codec_id == AV_CODEC_ID_TIMED_ID3) {
      d.id3Index = static_cast<int>(i);
      continue;
    }
    d.format->streams[i]->discard = AVDISCARD_ALL;
  }
  d.codec.emplace(codec);
  if (!*d.codec) return BASS_ERROR_MEM;
  if (avcodec_parameters_to_context(d.codec->get(), par) < 0) return BASS_ERROR_CODEC;
  if (avcodec_open2(d.codec->get(), codec, nullptr) < 0) return BASS_ERROR_CODEC;
  // Set last, so the index stays -1 after any failure above.
  d.streamIndex = index;
  return BASS_OK;
}

bool Decoder::restartAfterBoundary() {
  // Only the per-connection counters restart; the totals behind measuredBytesPerSecond() run on.
  connectionMicros_.store(0);
  connectionPacketBytes_.store(0);
  while (!stopRequested_.load()) {
    // Must come before openDemuxer(): while the reader stands at the boundary, read() returns 0
    // and the new demuxer would meet end of file at once.
    input_.passBoundary();
    // Asked again in each round, since every connection may bring another type.
    const std::string type =
        settings_.currentContentType ? settings_.currentContentType() : settings_.contentType;
    int result = BASS_ERROR_FILEFORM;
    try {
      result = openDemuxer(type);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (result == BASS_OK) {
      if (settings_.titlesFromComments) updateCommentTitle();
      return true;
    }
    // Nothing we can play on this connection: its bytes are skipped; the next may do.
    if (!skipToBoundary()) return false;
  }
  return false;
}

bool Decoder::skipToBoundary() {
  std::array<std::uint8_t, kIoBufferBytes> scratch{};
  while (!stopRequested_.load()) {
    // read() does not cross a boundary, so nothing of the next connection is lost. If the failed
    // open already used up this one, the first read returns 0 and the answer is true at once. The
    // end or an abort gives false.
    if (input_.read(scratch) == 0) return input_.atBoundary();
  }
  return false;
}

bool Decoder::drainCodec() {
  Impl& d = *impl_;
  AVCodecContext* codec = d.codec->get();
  bool running = true;
  // A null packet puts the codec into draining mode, after which it takes no more packets. Both
  // callers are done with it by then: one replaces it, the other ends the stream.
  avcodec_send_packet(codec, nullptr);
  while (running && avcodec_receive_frame(codec, d.frame.get()) >= 0) {
    running = deliverFrame(*d.frame);
    av_frame_unref(d.frame.get());
  }
  return running;
}

void Decoder::updateCommentTitle() {
  Impl& d = *impl_;
  AVStream* stream = d.format->streams[d.streamIndex];
  const auto find = [&](const char* key) -> std::string {
    // Ogg keeps comments on the stream, some demuxers on the container.
    const AVDictionaryEntry* e = av_dict_get(stream->metadata, key, nullptr, 0);
    if (e == nullptr) e = av_dict_get(d.format->metadata, key, nullptr, 0);
    return e != nullptr && e->value != nullptr ? e->value : "";
  };
  // Copied into strings first, because the entries belong to the dictionaries freed below.
  const std::string artist = find("artist");
  const std::string title = find("title");
  // FFmpeg appends the next link's comments of a chained Ogg stream to these with ";"
  // (Opus does, Vorbis replaces them); emptying them after each read keeps only the
  // newest.
  av_dict_free(&stream->metadata);
  av_dict_free(&d.format->metadata);
  std::string text;
  if (!artist.empty() && !title.empty()) {
    text = artist + " - " + title;
  } else {
    text = artist.empty() ? title : artist;
  }
  if (text.empty()) return;  // an update without a title keeps the last one
  std::lock_guard lock(mutex_);
  // Artist "A" and title "B" give StreamTitle='A - B'; which is the form of ICY metadata. With
  // just one of them, that one stands alone between the quotes.
  commentTitle_ = "StreamTitle='" + text + "';";
}

// False means that the FIFO was aborted and decoding should end. A frame that cannot be used
// returns true, so the loop goes on with the next one.
bool Decoder::deliverFrame(const AVFrame& frame) {
  Impl& d = *impl_;
  const int channels = frame.ch_layout.nb_channels;
  if (channels <= 0 || frame.sample_rate <= 0 || frame.nb_samples <= 0) return true;
  countDecoded(frame.nb_samples, frame.sample_rate);
  if (!d.swr || frame.sample_rate != d.swrRate || frame.format != d.swrFormat || channels != d.swrChannels) {
    ChannelLayout in;
    // Such a frame gives a channel count without positions; the default layout for that count
    // stands in, stereo for 2.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in.layout, channels);
    } else if (av_channel_layout_copy(&in.layout, &frame.ch_layout) < 0) {
      return true;
    }
    ChannelLayout out;
    av_channel_layout_default(&out.layout, settings_.outputChannels);
    if (!d.swr.configure(in.layout, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, out.layout,
                         AV_SAMPLE_FMT_FLT, settings_.outputRate)) {
      return true;  // skip what we cannot convert rather than end the stream
    }
    // Remembered only after a successful set-up, so the next frame of the same kind tries again
    // after a failure.
    d.swrRate = frame.sample_rate;
    d.swrFormat = frame.format;
    d.swrChannels = channels;
  }
  // An upper bound per channel that includes samples the resampler still holds. 1024 samples at
  // 44,100 Hz come to about 1,115 at 48,000, so stereo output needs room for at least some 2,230
  // floats.
  const int capacity = swr_get_out_samples(d.swr.get(), frame.nb_samples);
  if (capacity <= 0) return true;
  d.converted.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(settings_.outputChannels));
  auto* out = reinterpret_cast<std::uint8_t*>(d.converted.data());
  const int produced = swr_convert(d.swr.get(), &out, capacity,
                                   const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  // Zero is normal here: the resampler may keep a short input back and give it out with later
  // frames.
  if (produced <= 0) return true;
  return deliverSamples(std::span<const float>(
      d.converted.data(),
      static_cast<std::size_t>(produced) * static_cast<std::size_t>(settings_.outputChannels)));
}

void Decoder::countDecoded(int samples, int rate) {
  const std::uint64_t before = decodedMicros_.load();
  // 1152 samples at 44,100 Hz add 26,122 microseconds; the division drops less than one
  // microsecond per frame.
  const std::uint64_t after =
      before + static_cast<std::uint64_t>(samples) * 1'000'000u / static_cast<std::uint64_t>(rate);
  decodedMicros_.store(after);
  connectionMicros_.fetch_add(after - before);
  // True for the one frame that crosses the threshold, so waiters are notified once and not on
  // every frame after it.
  if (before < kMeasureMicros && after >= kMeasureMicros) {
    // Under the mutex, so that a waiter between its check and its sleep cannot miss it.
    { std::lock_guard lock(mutex_); }
    openCv_.notify_all();
  }
}

bool Decoder::deliverSamples(std::span<const float> samples) {
  {
    // The tap's lock is released before the write, which may block on a full FIFO; setPcmTap()
    // would otherwise have to wait for room as well.
    std::lock_guard lock(tapMutex_);
    if (tap_) tap_(samples);
  }
  return output_.write(samples);
}

void Decoder::setPcmTap(PcmTap tap) {
  // The tap is called under this same lock, so once this returns the old one is no longer running.
  std::lock_guard lock(tapMutex_);
  tap_ = std::move(tap);
}

void Decoder::decodeLoop() {
  Impl& d = *impl_;
  bool running = true;
  while (running && !stopRequested_.load()) {
    const int read = av_read_frame(d.format.get(), d.packet.get());
    if (read < 0) {
      // A reconnect's boundary: finish the old connection's frames, start afresh.
      if (!stopRequested_.load() && input_.atBoundary()) {
        // Drain first, since the restart replaces the codec along with the frames it still holds.
        // If either step fails, `running` ends the loop and the final flush is skipped.
        running = drainCodec() && restartAfterBoundary();
        continue;
      }
      break;  // end of data, or stopped
    }
    // Fetched anew for each packet, because a restart puts another codec in its place.
    AVCodecContext* codec = d.codec->get();
    if (d.packet->stream_index == d.id3Index && d.packet->size > 0) {
      auto title = Id3StreamTitle(
          std::span<const std::uint8_t>(d.packet->data, static_cast<std::size_t>(d.packet->size)));
      if (!title.empty()) {
        std::lock_guard lock(mutex_);
        commentTitle_ = std::move(title);
      }
    }
    if (d.packet->stream_index == d.streamIndex) {
      // Counts packet payload, also of packets that fail to decode; the container's own overhead
      // is left out of the rate.
      packetBytes_.fetch_add(static_cast<std::uint64_t>(d.packet->size));
      connectionPacketBytes_.fetch_add(static_cast<std::uint64_t>(d.packet->size));
      // Damaged packets are skipped; the decoder resynchronises on the next one.
      if (avcodec_send_packet(codec, d.packet.get()) >= 0) {
        // One packet may yield no frame or several, so frames are taken until the codec reports
        // that it has none ready.
        while (running && avcodec_receive_frame(codec, d.frame.get()) >= 0) {
          running = deliverFrame(*d.frame);
          av_frame_unref(d.frame.get());
        }
      }
    }
    av_packet_unref(d.packet.get());
    if (settings_.titlesFromComments) {
      AVStream* stream = d.format->streams[d.streamIndex];
      if ((stream->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED) ||
          (d.format->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED)) {
        // FFmpeg sets these flags and leaves clearing them to the caller; left set, they would
        // trigger an update after every packet.
        stream->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        d.format->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
        updateCommentTitle();
      }
    }
  }
  // After a stop or an aborted FIFO the remaining samples are dropped rather than played out.
  if (!running || stopRequested_.load()) return;
  // Play out what the decoder and the resampler still hold.
  running = drainCodec();
  if (running && d.swr) {
    const int capacity = swr_get_out_samples(d.swr.get(), 0);
    if (capacity > 0) {
      d.converted.resize(static_cast<std::size_t>(capacity) *
                         static_cast<std::size_t>(settings_.outputChannels));
      auto* out = reinterpret_cast<std::uint8_t*>(d.converted.data());
      // Null input with a count of 0 flushes the resampler's delayed samples. The codec had to be
      // drained first, as its last frames pass through the same resampler.
      const int produced = swr_convert(d.swr.get(), &out, capacity, nullptr, 0);
      if (produced > 0) {
        deliverSamples(std::span<const float>(
            d.converted.data(),
            static_cast<std::size_t>(produced) * static_cast<std::size_t>(settings_.outputChannels)));
      }
    }
  }
}

}  // namespace orvanta::engine
