#include "engine/decoder/format_hint.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace orvanta::engine {

std::string_view DemuxerForContentType(std::string_view contentType) {
  std::string type(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return c <= ' '; }), type.end());
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct Entry {
    std::string_view type;
    std::string_view demuxer;
  };
  static constexpr Entry kTable[] = {
      {"audio/mpeg", "mp3"},    {"audio/mp3", "mp3"},         {"audio/mpeg3", "mp3"},
      {"audio/x-mpeg", "mp3"},  {"audio/aac", "aac"},         {"audio/aacp", "aac"},
      {"audio/x-aac", "aac"},   {"audio/x-aacp", "aac"},      {"application/ogg", "ogg"},
      {"audio/ogg", "ogg"},     {"audio/x-ogg", "ogg"},       {"audio/vorbis", "ogg"},
      {"audio/opus", "ogg"},    {"application/x-ogg", "ogg"}, {"audio/flac", "flac"},
      {"audio/x-flac", "flac"},   {"video/mp2t", "mpegts"},     {"audio/mp2t", "mpegts"},
      {"audio/mp4", "mov"},      {"video/mp4", "mov"},
  };
  for (const auto& entry : kTable) {
    if (type == entry.type) return entry.demuxer;
  }
  return {};
}

}  // namespace orvanta::engine
