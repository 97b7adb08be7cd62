#pragma once
// Follows the pages of an Ogg byte stream as it arrives, so that a recording can start
// mid-stream and cut where a station begins a new link (a chained stream: new headers,
// new comments, as an Ogg station changes its title).
//
// feed() hands back whole pages only, each with the title of the link it belongs to.
// A link's first page (BOS) is held back until its comment header is complete, so the
// piece that starts a link already carries that link's title. The header pages of the
// link now playing are kept: a recording that starts mid-link writes them first.
//
// Pure; one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvanta::engine {

class OggLinks {
 public:
  // A link whose comments have not ended within this many bytes is given no title.
  static constexpr std::size_t kMaxHeldBytes = 512 * 1024;
  // Larger pages do not exist (255 segments of 255 bytes and the header).
  static constexpr std::size_t kMaxPageBytes = 27 + 255 + 255 * 255;

  struct Piece {
    std::vector<std::uint8_t> bytes;  // whole pages
    std::string title;                // "Artist - Title", "Title", or empty
    bool linkStart = false;           // begins with a link's first page
    // The header pages of the link these pages belong to; null for the header pages
    // themselves, which a file that starts mid-link must not repeat.
    std::shared_ptr<const std::vector<std::uint8_t>> headers;
  };

  std::vector<Piece> feed(std::span<const std::uint8_t> chunk);
  // The connection changed: a page cut short is dropped, the next bytes start afresh.
  void restart();
  // The header pages of the link now arriving, null until they are complete.
  std::shared_ptr<const std::vector<std::uint8_t>> headers() const { return inHeaders_ ? nullptr : headers_; }

  // The title in a Vorbis or Opus comment header packet; empty when it is neither.
  static std::string TitleFromComments(std::span<const std::uint8_t> packet);

 private:
  void takePage(std::span<const std::uint8_t> page, std::vector<Piece>& out);
  void addPiece(std::vector<std::uint8_t> bytes, bool linkStart, std::vector<Piece>& out);

  std::vector<std::uint8_t> partial_;  // a page not yet whole
  // The link now arriving.
  std::string title_;
  std::shared_ptr<std::vector<std::uint8_t>> headers_;
  bool inHeaders_ = false;  // its header pages are still coming
  bool holding_ = false;    // its first pages wait for the comment header
  std::vector<std::uint8_t> held_;
  int packetIndex_ = 0;  // of the link's packets, the one now being assembled
  std::vector<std::uint8_t> packet_;
};

}  // namespace orvanta::engine
