// The one content-type table: what each type tells the decoder (demuxer), the recorder
// (extension) and the frame tracker (framing), and how a type is read.
#include "engine/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/decoder/format_hint.h"

namespace orvanta::engine {
namespace {

TEST(ContentType, EachTypeGivesItsDemuxerExtensionAndFraming) {
  struct Case {
    std::string type;
    std::string demuxer;
    std::string extension;
    Framing framing;
  };
  const std::vector<Case> cases = {
      {"audio/mpeg", "mp3", "mp3", Framing::kMpegAudio},
      {"audio/mp3", "mp3", "mp3", Framing::kMpegAudio},
      {"audio/mpeg3", "mp3", "mp3", Framing::kMpegAudio},
      {"audio/x-mpeg", "mp3", "mp3", Framing::kMpegAudio},
      {"audio/aac", "aac", "aac", Framing::kAdts},
      {"audio/aacp", "aac", "aac", Framing::kAdts},
      {"audio/x-aac", "aac", "aac", Framing::kAdts},
      {"audio/x-aacp", "aac", "aac", Framing::kAdts},
      {"application/ogg", "ogg", "ogg", Framing::kNone},
      {"application/x-ogg", "ogg", "ogg", Framing::kNone},
      {"audio/ogg", "ogg", "ogg", Framing::kNone},
      {"audio/x-ogg", "ogg", "ogg", Framing::kNone},
      {"audio/vorbis", "ogg", "ogg", Framing::kNone},
      {"audio/opus", "ogg", "opus", Framing::kNone},
      {"audio/flac", "flac", "flac", Framing::kNone},
      {"audio/x-flac", "flac", "flac", Framing::kNone},
      {"video/mp2t", "mpegts", "ts", Framing::kNone},
      {"audio/mp2t", "mpegts", "ts", Framing::kNone},
      {"audio/mp4", "mov", "m4a", Framing::kNone},
      {"video/mp4", "mov", "mp4", Framing::kNone},
      // How a type is read: letter case, blanks and parameters do not count.
      {" Audio/AACP ; charset=x", "aac", "aac", Framing::kAdts},
      {"AUDIO/VORBIS;rate=44100", "ogg", "ogg", Framing::kNone},
      {"audio/ mpeg", "mp3", "mp3", Framing::kMpegAudio},
      // Unknown: probe the bytes, no frames, a neutral extension.
      {"audio/mpegurl", "", "audio", Framing::kNone},
      {"audio/mpeg-extra", "", "audio", Framing::kNone},
      {"audio", "", "audio", Framing::kNone},
      {"application/octet-stream", "", "audio", Framing::kNone},
      {"text/html", "", "audio", Framing::kNone},
      {"", "", "audio", Framing::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const ContentType got = ContentTypeOf(c.type);
    EXPECT_EQ(got.demuxer, c.demuxer);
    EXPECT_EQ(got.extension, c.extension);
    EXPECT_EQ(got.framing, c.framing);
    EXPECT_EQ(DemuxerForContentType(c.type), c.demuxer);  // the decoder's hint is the table's
  }
}

}  // namespace
}  // namespace orvanta::engine
