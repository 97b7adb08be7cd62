/*
 * Encodes interleaved float audio to Opus and muxes it into an Ogg file. Open() sets up encoder,
 * muxer and, for input that is not 48 kHz, a resampler, and returns a writer only after the header
 * was written. write() appends samples, resampled if needed, to `pending`; encodePending() cuts
 * that into encoder frames and drainPackets() passes the finished packets to the muxer. The first
 * failure stays in `error_`, which stops later writes and keeps finish() from writing a trailer.
 */
#include "engine/encoder/ogg_opus_writer.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "engine/lib/ffmpeg/codec_context.h"
#include "engine/lib/ffmpeg/frame_packet.h"
#include "engine/lib/ffmpeg/swr_context.h"

namespace orvanta::engine {
namespace {
constexpr int kOpusRate = 48000;  // libopus takes 48 kHz; anything else is resampled first

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
}  // namespace

struct OggOpusWriter::Impl {
  // avformat_free_context() does not close the file, so that comes first. After finish() `pb` is
  // already null and only the context is freed.
  struct FreeOutput {
    void operator()(AVFormatContext* ctx) const noexcept {
      if (ctx == nullptr) return;
      if (ctx->pb != nullptr) avio_closep(&ctx->pb);
      avformat_free_context(ctx);
    }
  };
  explicit Impl(const AVCodec* encoder) : codec(encoder) {}

  CodecContext codec;
  std::unique_ptr<AVFormatContext, FreeOutput> output;
  AVStream* stream = nullptr;
  SwrContextHandle swr;
  FramePtr frame{av_frame_alloc()};
  PacketPtr packet{av_packet_alloc()};
  std::vector<float> pending;  // 48 kHz samples not yet a whole encoder frame
  std::vector<float> converted;
  int channels = 2;
  int inputRate = kOpusRate;
  // In units of 1/48000 s, the encoder's time base: with 960-sample frames it runs 0, 960, 1920.
  std::int64_t pts = 0;
  bool headerWritten = false;
};

std::unique_ptr<OggOpusWriter> OggOpusWriter::Open(const std::filesystem::path& path, int sampleRate, int channels,
                                                   const std::string& title, std::string& error) {
  if (sampleRate <= 0 || channels < 1 || channels > 2) {
    error = "Unsupported audio format for recording.";
    return nullptr;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(kEncoder);
  if (codec == nullptr) {
    error = "This FFmpeg has no Opus encoder.";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(codec);
  impl->channels = channels;
  impl->inputRate = sampleRate;
  AVCodecContext* c = impl->codec.get();
  c->sample_rate = kOpusRate;
  c->sample_fmt = AV_SAMPLE_FMT_FLT;
  c->bit_rate = kBitRate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->time_base = AVRational{1, kOpusRate};

  AVFormatContext* raw = nullptr;
  int rc = avformat_alloc_output_context2(&raw, nullptr, kMuxer, nullptr);
  if (rc < 0 || raw == nullptr) {
    error = "Cannot set up an Ogg file: " + AvErrorText(rc);
    return nullptr;
  }
  impl->output.reset(raw);
  // Must be set before avcodec_open2(), which then puts the codec header in extradata, from where
  // avcodec_parameters_from_context() copies it to the stream.
  if (raw->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(c, codec, nullptr)) < 0) {
    error = "Cannot start the Opus encoder: " + AvErrorText(rc);
    return nullptr;
  }
  impl->stream = avformat_new_stream(raw, nullptr);
  if (impl->stream == nullptr || avcodec_parameters_from_context(impl->stream->codecpar, c) < 0) {
    error = "Cannot set up an Ogg file.";
    return nullptr;
  }
  impl->stream->time_base = c->time_base;
  if (!title.empty()) av_dict_set(&impl->stream->metadata, "title", title.c_str(), 0);
  // The path is ours (made safe by the recorder); FFmpeg only opens it as a file.
  if ((rc = avio_open(&raw->pb, ("file:" + path.string()).c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "Cannot write " + path.string() + ": " + AvErrorText(rc);
    return nullptr;
  }
  if ((rc = avformat_write_header(raw, nullptr)) < 0) {
    error = "Cannot write " + path.string() + ": " + AvErrorText(rc);
    return nullptr;
  }
  impl->headerWritten = true;
  // At 48 kHz `swr` stays unset, which tells write() to copy the samples straight into `pending`.
  if (sampleRate != kOpusRate) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const bool ok =
        impl->swr.configure(layout, AV_SAMPLE_FMT_FLT, sampleRate, layout, AV_SAMPLE_FMT_FLT, kOpusRate);
    av_channel_layout_uninit(&layout);
    if (!ok) {
      error = "Cannot resample the audio for recording.";
      return nullptr;
    }
  }
  return std::unique_ptr<OggOpusWriter>(new OggOpusWriter(std::move(impl)));
}

OggOpusWriter::OggOpusWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The result of finish() is lost here, so a caller that must know whether the file is complete
// calls finish() first; the second call then does nothing.
OggOpusWriter::~OggOpusWriter() {
  finish();
}

// Keeps only the first error; the constant false lets callers record a failure and return in one
// statement.
bool OggOpusWriter::fail(int averror, const char* what) {
  if (error_.empty()) error_ = std::string(what) + ": " + AvErrorText(averror);
  return false;
}

bool OggOpusWriter::write(std::span<const float> interleaved) {
  if (finished_ || !error_.empty()) return false;
  Impl& d = *impl_;
  const auto channels = static_cast<std::size_t>(d.channels);
  // Counts whole frames at the input rate, before resampling. Samples that do not fill a frame are
  // dropped: 5 stereo samples count as 2 frames.
  const std::size_t frames = interleaved.size() / channels;
  framesIn_ += static_cast<std::int64_t>(frames);
  if (!d.swr) {
    d.pending.insert(d.pending.end(), interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  } else {
    // An upper bound that includes what the resampler still holds, so `converted` has room for the
    // whole result; only the `produced` frames are kept.
    const int capacity = swr_get_out_samples(d.swr.get(), static_cast<int>(frames));
    if (capacity > 0) {
      d.converted.resize(static_cast<std::size_t>(capacity) * channels);
      auto* out = reinterpret_cast<std::uint8_t*>(d.converted.data());
      const auto* in = reinterpret_cast<const std::uint8_t*>(interleaved.data());
      const int produced = swr_convert(d.swr.get(), &out, capacity, &in, static_cast<int>(frames));
      if (produced < 0) return fail(produced, "Recording stopped");
      d.pending.insert(d.pending.end(), d.converted.begin(),
                       d.converted.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(produced) * channels));
    }
  }
  return encodePending(false);
}

// Without `flush`, less than one encoder frame waits in `pending` for the next call. With
// 960-sample stereo frames, 5000 floats give two frames (3840 floats) and leave 1160. With
// `flush`, those 1160 become a last frame of 580 samples per channel and 380 of silence.
bool OggOpusWriter::encodePending(bool flush) {
  Impl& d = *impl_;
  AVCodecContext* c = d.codec.get();
  const auto channels = static_cast<std::size_t>(d.channels);
  const std::size_t frameSize = c->frame_size > 0 ? static_cast<std::size_t>(c->frame_size) : 960;
  std::size_t used = 0;
  while (d.pending.size() - used >= frameSize * channels || (flush && d.pending.size() > used)) {
    const std::size_t take = std::min(frameSize, (d.pending.size() - used) / channels);
    AVFrame* f = d.frame.get();
    // The encoder may still hold a reference to the previous buffer, so each round drops ours and
    // gets a new one. The unref also resets the fields, which is why they are all set again.
    av_frame_unref(f);
    f->nb_samples = static_cast<int>(frameSize);  // a short last frame is padded with silence
    f->format = AV_SAMPLE_FMT_FLT;
    f->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0) return fail(AVERROR(ENOMEM), "Recording stopped");
    if (const int rc = av_frame_get_buffer(f, 0); rc < 0) return fail(rc, "Recording stopped");
    auto* dst = reinterpret_cast<float*>(f->data[0]);
    std::copy_n(d.pending.begin() + static_cast<std::ptrdiff_t>(used), take * channels, dst);
    std::fill(dst + take * channels, dst + frameSize * channels, 0.0f);
    f->pts = d.pts;
    d.pts += static_cast<std::int64_t>(frameSize);
    used += take * channels;
    if (const int rc = avcodec_send_frame(c, f); rc < 0) return fail(rc, "Recording stopped");
    if (!drainPackets()) return false;
    if (take < frameSize) break;
  }
  // `used` marks the progress inside the loop, so the remaining samples are moved to the front
  // once, not per frame.
  d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

bool OggOpusWriter::drainPackets() {
  Impl& d = *impl_;
  AVCodecContext* c = d.codec.get();
  for (;;) {
    const int rc = avcodec_receive_packet(c, d.packet.get());
    // Both are normal ends: EAGAIN means the encoder needs more input, EOF that it has been
    // drained after the null frame.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return fail(rc, "Recording stopped");
    // avformat_write_header() may have replaced the time base Open() asked for, so the stream's
    // current one is used.
    av_packet_rescale_ts(d.packet.get(), c->time_base, d.stream->time_base);
    d.packet->stream_index = d.stream->index;
    const int written = av_interleaved_write_frame(d.output.get(), d.packet.get());
    if (written < 0) return fail(written, "Recording stopped");
    // avio buffers: a full disk shows in its error flag only.
    if (d.output->pb != nullptr && d.output->pb->error < 0) return fail(d.output->pb->error, "Recording stopped");
  }
}

bool OggOpusWriter::finish() {
  if (finished_) return error_.empty();
  // Set before the work so that a repeated call only reports the result. encodePending() still
  // runs because write() alone checks this flag.
  finished_ = true;
  Impl& d = *impl_;
  if (error_.empty()) {
    // The order matters: the padded last frame goes in first, then the null frame makes the
    // encoder release the packets it held back, and only then may the trailer follow.
    if (encodePending(true) && avcodec_send_frame(d.codec.get(), nullptr) >= 0) drainPackets();
    if (d.headerWritten && error_.empty()) {
      if (const int rc = av_write_trailer(d.output.get()); rc < 0) fail(rc, "Recording stopped");
    }
  }
  // Runs after an earlier failure too, so the file is closed either way. The error flag is read
  // after the flush, which can fail on the last buffered bytes, and before the close frees `pb`.
  if (d.output && d.output->pb != nullptr) {
    avio_flush(d.output->pb);
    if (d.output->pb->error < 0) fail(d.output->pb->error, "Recording stopped");
    if (const int rc = avio_closep(&d.output->pb); rc < 0) fail(rc, "Recording stopped");
  }
  return error_.empty();
}

}  // namespace orvanta::engine
