#pragma once
// What a stream's Content-Type tells each stage: the demuxer that reads it without
// probing (decoder), the extension of its recording and the frames a recording can be
// cut at (recorder). The one table of content types; header-only, so that the recorder
// builds without the engine's libraries.
#include <string_view>

namespace orvanta::engine {

// Frames of the byte stream that can be found from their headers alone.
enum class Framing { kNone, kMpegAudio, kAdts };

struct ContentType {
  std::string_view demuxer;    // FFmpeg's short name ("mp3", "ogg", ...); empty: probe the bytes
  std::string_view extension;  // a recording's file extension, without the dot
  Framing framing = Framing::kNone;
};

namespace content_type_detail {

struct Row {
  std::string_view type;  // lower case
  ContentType what;
};

// Ogg pages are no frames for FrameTracker: the engine hands Ogg over in whole pages.
inline constexpr Row kRows[] = {
    {"audio/mpeg", {"mp3", "mp3", Framing::kMpegAudio}},
    {"audio/mp3", {"mp3", "mp3", Framing::kMpegAudio}},
    {"audio/mpeg3", {"mp3", "mp3", Framing::kMpegAudio}},
    {"audio/x-mpeg", {"mp3", "mp3", Framing::kMpegAudio}},
    {"audio/aac", {"aac", "aac", Framing::kAdts}},
    {"audio/aacp", {"aac", "aac", Framing::kAdts}},
    {"audio/x-aac", {"aac", "aac", Framing::kAdts}},
    {"audio/x-aacp", {"aac", "aac", Framing::kAdts}},
    {"application/ogg", {"ogg", "ogg", Framing::kNone}},
    {"application/x-ogg", {"ogg", "ogg", Framing::kNone}},
    {"audio/ogg", {"ogg", "ogg", Framing::kNone}},
    {"audio/x-ogg", {"ogg", "ogg", Framing::kNone}},
    {"audio/vorbis", {"ogg", "ogg", Framing::kNone}},
    {"audio/opus", {"ogg", "opus", Framing::kNone}},
    {"audio/flac", {"flac", "flac", Framing::kNone}},
    {"audio/x-flac", {"flac", "flac", Framing::kNone}},
    {"video/mp2t", {"mpegts", "ts", Framing::kNone}},
    {"audio/mp2t", {"mpegts", "ts", Framing::kNone}},
    {"audio/mp4", {"mov", "m4a", Framing::kNone}},
    {"video/mp4", {"mov", "mp4", Framing::kNone}},
};

// `raw` names `type` when they are equal ignoring letter case and every blank or control
// character in `raw`.
constexpr bool Names(std::string_view raw, std::string_view type) noexcept {
  std::size_t at = 0;
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (at == type.size() || lower != type[at]) return false;
    ++at;
  }
  return at == type.size();
}

}  // namespace content_type_detail

// The parameters after ";" do not count. A type not in the table: probe the bytes, no
// frames, the extension "audio".
constexpr ContentType ContentTypeOf(std::string_view contentType) noexcept {
  const std::string_view type = contentType.substr(0, contentType.find(';'));
  for (const auto& row : content_type_detail::kRows) {
    if (content_type_detail::Names(type, row.type)) return row.what;
  }
  return {"", "audio", Framing::kNone};
}

}  // namespace orvanta::engine
