/*
 * Turns the ID3v2 tag at the start of a buffer into a StreamTitle line. Id3TagSize checks the
 * ten-byte header and gates Id3StreamTitle, which then walks the frames, has FrameText convert the
 * two it wants to UTF-8 and joins them. No state is kept between calls, and from a tag cut short
 * the frames that are whole still count.
 */
#include "engine/input/id3_tags.h"

#include <algorithm>

namespace orvanta::engine {
namespace {

constexpr std::size_t kHeaderBytes = 10;

// Takes seven bits from each byte: 00 00 02 01 gives 2 * 128 + 1 = 257.
std::uint32_t SyncSafe(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} & 0x7F) << 21 | (std::uint32_t{p[1]} & 0x7F) << 14 |
         (std::uint32_t{p[2]} & 0x7F) << 7 | (std::uint32_t{p[3]} & 0x7F);
}

std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

// Writes one to four bytes depending on the size of c, so 0xE9 becomes C3 A9. Surrogates are not
// checked here; FrameText replaces unpaired ones before calling.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A text frame's value in UTF-8; the first of several NUL-separated values.
std::string FrameText(std::span<const std::uint8_t> body) {
  if (body.empty()) return {};
  const std::uint8_t encoding = body[0];
  body = body.subspan(1);
  std::string out;
  if (encoding == 0 || encoding == 3) {
    for (const std::uint8_t b : body) {
      if (b == 0) break;
      if (encoding == 0) {
        AppendUtf8(out, b);  // ISO-8859-1
      } else {
        out.push_back(static_cast<char>(b));
      }
    }
    return out;
  }
  // Everything but encodings 0 and 3 is read as UTF-16. Encoding 2 is big-endian; with encoding 1
  // the leading FE FF selects big-endian.
  bool bigEndian = encoding == 2;
  std::size_t i = 0;
  if (encoding == 1 && body.size() >= 2) {
    if (body[0] == 0xFE && body[1] == 0xFF) bigEndian = true;
    i = 2;
  }
  const auto unit = [&](std::size_t at) -> char32_t {
    return bigEndian ? static_cast<char32_t>(body[at] << 8 | body[at + 1])
                     : static_cast<char32_t>(body[at + 1] << 8 | body[at]);
  };
  // An odd byte at the end is ignored, since a unit needs two.
  for (; i + 1 < body.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < body.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step skips the low
        // half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; the unit after it is read again as a character of its
        // own.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::size_t Id3TagSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return 0;
  if (bytes[3] == 0xFF || bytes[4] == 0xFF) return 0;
  if ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) return 0;  // sizes are sync-safe
  const bool footer = (bytes[5] & 0x10) != 0;
  return kHeaderBytes + SyncSafe(&bytes[6]) + (footer ? kHeaderBytes : 0);
}

std::string Id3StreamTitle(std::span<const std::uint8_t> tag) {
  const std::size_t size = Id3TagSize(tag);
  if (size == 0) return {};
  const int version = tag[3];
  if (version < 3 || version > 4) return {};
  // The size field counts neither header nor footer, so the walk stops before a footer. The
  // minimum keeps it inside the bytes present when the tag is cut.
  std::size_t end = std::min(tag.size(), kHeaderBytes + SyncSafe(&tag[6]));
  std::size_t pos = kHeaderBytes;
  if ((tag[5] & 0x40) != 0 && pos + 4 <= end) {
    // Extended header: v2.4 counts itself (sync-safe), v2.3 does not.
    const std::uint32_t ext = version == 4 ? SyncSafe(&tag[pos]) : BigEndian(&tag[pos]) + 4;
    pos += ext;
  }
  std::string artist;
  std::string title;
  // A zero byte where a frame ID should begin is padding and ends the walk. The size test also
  // keeps end - bodyAt below from wrapping.
  while (pos + kHeaderBytes <= end && tag[pos] != 0) {
    // The same four bytes differ by version: 00 00 01 00 means 128 in v2.4 but 256 in v2.3.
    const std::uint32_t frameSize = version == 4 ? SyncSafe(&tag[pos + 4]) : BigEndian(&tag[pos + 4]);
    const std::size_t bodyAt = pos + kHeaderBytes;
    if (frameSize > end - bodyAt) break;
    const std::string_view id(reinterpret_cast<const char*>(&tag[pos]), 4);
    const auto body = tag.subspan(bodyAt, frameSize);
    if (id == "TIT2") title = FrameText(body);
    if (id == "TPE1") artist = FrameText(body);
    pos = bodyAt + frameSize;
  }
  std::string text;
  if (!artist.empty() && !title.empty()) {
    text = artist + " - " + title;
  } else {
    text = artist.empty() ? title : artist;
  }
  return text.empty() ? std::string() : "StreamTitle='" + text + "';";
}

}  // namespace orvanta::engine
