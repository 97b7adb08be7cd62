/*
 * Builds the tag from the inside out: the text frames come first, because the header in front of
 * them states their total size. An empty text writes no frame, and without frames the result is
 * empty rather than a bare header. Id3TimeOf separately turns a name stamp into the form the date
 * field takes.
 */
#include "recording/id3v2_tag.h"

#include <cctype>

#include "metadata/stream_title.h"
#include "platform/utf_text.h"

namespace orvanta {
namespace {

constexpr std::uint8_t kUtf8Encoding = 3;

// ID3v2.4 sizes: 28 bits in four bytes of seven.
void PutSyncsafe(std::vector<std::uint8_t>& out, std::size_t size) {
  // The top bit of each byte stays 0, so 257 becomes 00 00 02 01.
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
}

void PutTextFrame(std::vector<std::uint8_t>& out, const char* id, const std::string& text) {
  if (text.empty()) return;
  out.insert(out.end(), id, id + 4);
  // The size counts the encoding byte and the text, but not the frame's own ten-byte header.
  PutSyncsafe(out, text.size() + 1);
  out.push_back(0);  // no frame flags
  out.push_back(0);
  out.push_back(kUtf8Encoding);
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> MakeId3v2Tag(const RecordingTags& tags) {
  std::vector<std::uint8_t> frames;
  if (!tags.streamTitle.empty()) {
    const ArtistAndTitle split = SplitStreamTitle(Utf8ToUtf16(tags.streamTitle));
    PutTextFrame(frames, "TIT2", Utf16ToUtf8(split.title));
    PutTextFrame(frames, "TPE1", Utf16ToUtf8(split.artist));
  }
  PutTextFrame(frames, "TALB", tags.station);
  PutTextFrame(frames, "TDRC", tags.date);
  if (frames.empty()) return {};
  std::vector<std::uint8_t> tag = {'I', 'D', '3', 4, 0, 0};  // version 2.4.0, no flags
  PutSyncsafe(tag, frames.size());
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

std::string Id3TimeOf(const std::string& stamp) {
  static constexpr char kForm[] = "dddd-dd-dd dd-dd-dd";
  if (stamp.size() != sizeof kForm - 1) return {};
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
    // Digits must stand exactly where the form has a 'd', and the separators must match.
    if ((kForm[i] == 'd') != digit || (!digit && stamp[i] != kForm[i])) return {};
  }
  std::string time = stamp;
  // The date keeps its hyphens; only the space and the two hyphens in the time change.
  time[10] = 'T';
  time[13] = ':';
  time[16] = ':';
  return time;
}

}  // namespace orvanta
