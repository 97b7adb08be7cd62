/*
 * Cuts an Ogg byte stream into whole pages and labels them with their link's title and header
 * pages. feed gathers bytes until a page is complete and passes it to takePage, which tracks where
 * links and their headers begin and end, and holds a new link's pages until its comment packet is
 * read or given up. addPiece then joins pages that share a title and headers. Pages leave in the
 * order they came, so a held link delays its own pages but never lets later ones overtake.
 */
#include "engine/input/ogg_links.h"

#include <algorithm>
#include <cstring>

namespace orvanta::engine {
namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kContinued = 0x01;
constexpr std::uint8_t kFirstPage = 0x02;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Signed on purpose: a page on which no packet ends carries all ones, which reads as -1 and so
// does not pass for audio in takePage.
std::int64_t Granule(const std::uint8_t* page) {
  std::uint64_t g = 0;
  for (int i = 7; i >= 0; --i) g = g << 8 | page[6 + i];
  return static_cast<std::int64_t>(g);
}

// Needs five readable bytes; feed calls it only with a full 27-byte page header in hand. The fifth
// is the format version, 0.
bool Capture(const std::uint8_t* p) {
  return std::memcmp(p, "OggS", 4) == 0 && p[4] == 0;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

std::string OggLinks::TitleFromComments(std::span<const std::uint8_t> packet) {
  std::size_t at = 0;
  if (packet.size() >= 7 && packet[0] == 0x03 && std::memcmp(packet.data() + 1, "vorbis", 6) == 0) {
    at = 7;
  } else if (packet.size() >= 8 && std::memcmp(packet.data(), "OpusTags", 8) == 0) {
    at = 8;
  } else {
    return {};
  }
  const auto read32 = [&](std::uint32_t& v) {
    // at never passes the end of the packet, so this subtraction cannot wrap, whatever length the
    // data claims.
    if (packet.size() - at < 4) return false;
    v = Le32(packet.data() + at);
    at += 4;
    return true;
  };
  std::uint32_t length = 0;
  if (!read32(length) || packet.size() - at < length) return {};
  at += length;  // the vendor string
  std::uint32_t count = 0;
  if (!read32(count)) return {};
  std::string artist;
  std::string title;
  // count comes from the data and may be huge, but the loop stops at the first entry that does not
  // fit. What was found before it is still used.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!read32(length) || packet.size() - at < length) break;
    const std::string_view entry(reinterpret_cast<const char*>(packet.data() + at), length);
    at += length;
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = Upper(entry.substr(0, eq));
    // The first non-empty value wins, and keys match in any letter case.
    if (key == "ARTIST" && artist.empty()) artist = entry.substr(eq + 1);
    if (key == "TITLE" && title.empty()) title = entry.substr(eq + 1);
  }
  if (!artist.empty() && !title.empty()) return artist + " - " + title;
  return title.empty() ? artist : title;
}

// Only the unfinished page goes. The title, headers and held pages stay until the next first page
// replaces them.
void OggLinks::restart() {
  partial_.clear();
}

std::vector<OggLinks::Piece> OggLinks::feed(std::span<const std::uint8_t> chunk) {
  std::vector<Piece> out;
  partial_.insert(partial_.end(), chunk.begin(), chunk.end());
  std::size_t at = 0;
  while (partial_.size() - at >= kPageHeaderBytes) {
    const std::uint8_t* p = partial_.data() + at;
    if (!Capture(p)) {
      // Not where a page begins (a station that is not Ogg after all, or damage): look
      // for the next capture pattern.
      const auto* next = static_cast<const std::uint8_t*>(
          std::memchr(p + 1, 'O', partial_.size() - at - 1));
      at = next == nullptr ? partial_.size() : static_cast<std::size_t>(next - partial_.data());
      continue;
    }
    const std::size_t segments = p[26];
    // The segment table must be complete before the body length can be summed from it. Two
    // segments of 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
    if (partial_.size() - at < kPageHeaderBytes + segments) break;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += p[kPageHeaderBytes + i];
    const std::size_t size = kPageHeaderBytes + segments + body;
    if (partial_.size() - at < size) break;
    takePage(std::span<const std::uint8_t>(p, size), out);
    at += size;
  }
  // Removed once, after the loop, because at and p refer to partial_ while pages are taken.
  // takePage copies what it keeps.
  partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

void OggLinks::addPiece(std::vector<std::uint8_t> bytes, bool linkStart, std::vector<Piece>& out) {
  // The pointers are compared by address, so header pages (null) never merge with audio pages, nor
  // one link with another that has the same title.
  auto headers = inHeaders_ ? nullptr : std::shared_ptr<const std::vector<std::uint8_t>>(headers_);
  // Consecutive pages of one link go out as one piece.
  if (!linkStart && !out.empty() && out.back().title == title_ && out.back().headers == headers) {
    out.back().bytes.insert(out.back().bytes.end(), bytes.begin(), bytes.end());
    return;
  }
  out.push_back(Piece{std::move(bytes), title_, linkStart, std::move(headers)});
}

void OggLinks::takePage(std::span<const std::uint8_t> page, std::vector<Piece>& out) {
  const std::uint8_t flags = page[5];
  if ((flags & kFirstPage) != 0) {
    // Must run before the resets below, as addPiece reads the old link's title and headers.
    if (holding_) addPiece(std::move(held_), true, out);  // a link without comments: untitled
    title_.clear();
    // A new vector rather than a clear, since pieces already handed out may share the old one.
    headers_ = std::make_shared<std::vector<std::uint8_t>>();
    held_.clear();
    packet_.clear();
    packetIndex_ = 0;
    inHeaders_ = true;
    holding_ = true;
  }
  // Header pages carry granule position 0; the first page with audio ends them.
  if (inHeaders_ && Granule(page.data()) > 0) inHeaders_ = false;
  if (inHeaders_) headers_->insert(headers_->end(), page.begin(), page.end());

  if (holding_) {
    held_.insert(held_.end(), page.begin(), page.end());
    // Assemble the link's second packet, its comment header.
    const std::size_t segments = page[26];
    std::size_t offset = kPageHeaderBytes + segments;
    bool commentsDone = false;
    // Skipping to the next index makes it 2, so the hold ends below with an empty title.
    if ((flags & kContinued) == 0 && !packet_.empty()) {
      packet_.clear();  // a packet the page does not continue is lost
      ++packetIndex_;
    }
    // A value of 255 means the packet goes on: 300 bytes are laced as 255, 45 and 510 bytes as
    // 255, 255, 0. An unfinished packet stays in packet_ for the next page.
    for (std::size_t i = 0; i < segments && !commentsDone; ++i) {
      const std::size_t lace = page[kPageHeaderBytes + i];
      if (packetIndex_ == 1) packet_.insert(packet_.end(), page.begin() + offset, page.begin() + offset + lace);
      offset += lace;
      if (lace < 255) {  // a packet ends here
        if (packetIndex_ == 1) {
          title_ = TitleFromComments(packet_);
          commentsDone = true;
        }
        packet_.clear();
        ++packetIndex_;
      }
    }
    // Any of these releases everything held as one piece that starts the link; later pages then go
    // straight out.
    if (commentsDone || packetIndex_ > 1 || held_.size() > kMaxHeldBytes) {
      holding_ = false;
      packet_.clear();
      addPiece(std::move(held_), true, out);
      held_.clear();
    }
    return;
  }
  addPiece(std::vector<std::uint8_t>(page.begin(), page.end()), false, out);
}

}  // namespace orvanta::engine
