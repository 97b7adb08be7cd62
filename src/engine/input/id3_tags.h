#pragma once
// ID3v2 tags as HLS carries them: at the start of packed-audio segments and as timed
// metadata packets in MPEG-TS. Pure.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvanta::engine {

// The size of the ID3v2 tag `bytes` start with (header, body and footer), 0 when they
// start with none. May exceed bytes.size() when the tag is cut.
std::size_t Id3TagSize(std::span<const std::uint8_t> bytes);

// "StreamTitle='Artist - Title';" from the tag's TPE1/TIT2 frames (either alone when
// the other is missing), in UTF-8; empty when the tag names neither.
std::string Id3StreamTitle(std::span<const std::uint8_t> tag);

}  // namespace orvanta::engine
