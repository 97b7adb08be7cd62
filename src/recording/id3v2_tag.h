#pragma once
// The ID3v2.4 tag at the start of a recorded MP3 or AAC (ADTS) file: the title and the
// artist (split at " - " as stations send them), the station as the album and the date the
// file was begun. Players skip such a tag before the first frame. Pure code.
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

struct RecordingTags {
  std::string streamTitle;  // UTF-8, as the station sent it; empty: no title or artist frame
  std::string station;      // UTF-8
  std::string date;         // ID3v2.4 time stamp, e.g. "2026-12-17T19:40:05"; empty: none
};

// The whole tag (header and text frames in UTF-8); empty when there is nothing to tag.
std::vector<std::uint8_t> MakeId3v2Tag(const RecordingTags& tags);

// "yyyy-mm-dd hh-mm-ss" (a recording's name stamp) as an ID3v2.4 time stamp; what does not
// have that form gives an empty text.
std::string Id3TimeOf(const std::string& stamp);

}  // namespace orvanta
