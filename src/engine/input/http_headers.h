#pragma once
// Reading a response head: collecting its header lines within fixed limits, and the
// few values the engine takes from them. Pure, no I/O; the HTTP source feeds it what
// libcurl hands over.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::engine {

// A header block larger than this is not a radio server talking to us.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 200;
// icy-metaint outside 1..this means "no metadata" rather than a guess at where it is.
inline constexpr std::size_t kMaxMetaint = 1024 * 1024;
inline constexpr int kMaxIcyBitrateKbps = 10000;

// A header number: ASCII digits only, blanks (space, tab) around them allowed; a sign,
// an exponent, a fraction, trailing text or a value beyond 2^63 - 1 make it absent.
std::optional<std::uint64_t> ParseHeaderNumber(std::string_view text) noexcept;

// The value of "Name: value" (name case-insensitive, blanks around the value removed)
// when the line carries that header.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) noexcept;

// True for a status line ("HTTP/..." or "ICY ...") that starts a response.
bool IsStatusLine(std::string_view line) noexcept;

// Collects the lines of one response head as libcurl delivers them, one call per line.
// A status line starts a new response (a redirect's head is replaced by the next one).
class HeaderBlock {
 public:
  enum class Line {
    kHeader,   // a header (or status) line, kept
    kEnd,      // the empty line that ends a head
    kTooLarge  // over kMaxHeaderBytes or kMaxHeaderLines: the response must be refused
  };
  // `raw` as received, CR LF included.
  Line add(std::string_view raw);
  void clear() noexcept;
  const std::vector<std::string>& lines() const noexcept { return lines_; }

 private:
  std::vector<std::string> lines_;  // without CR LF
  std::size_t bytes_ = 0;
};

// What the engine reads from a final response head.
struct ResponseHead {
  bool icyStatus = false;    // "ICY 200 OK" rather than HTTP
  bool radioServer = false;  // ICY status or any icy-* header: endless whatever it says
  std::string contentType;
  bool hasLength = false;   // a valid Content-Length
  std::size_t metaint = 0;  // 0: no metadata blocks
  std::optional<int> bitrateKbps;
  // No length, or a radio server: a drop is an outage, not the end.
  bool endless() const noexcept { return !hasLength || radioServer; }
};
ResponseHead ReadResponseHead(const std::vector<std::string>& lines);

}  // namespace orvanta::engine
