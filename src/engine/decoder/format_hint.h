#pragma once
// The demuxer a Content-Type names, so that probing need not guess from the bytes.
#include <string_view>

namespace orvanta::engine {

// FFmpeg's short demuxer name ("mp3", "aac", "ogg", "flac"), or empty when the type
// names none of them. From the table in engine/content_type.h.
std::string_view DemuxerForContentType(std::string_view contentType);

}  // namespace orvanta::engine
