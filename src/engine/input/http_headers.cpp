/*
 * Collects the raw lines of a response head and reads a few checked values from them.
 * HeaderBlock::add() takes one line at a time and reports when the blank line closes the head;
 * ReadResponseHead() then walks the kept lines through HeaderValue() and ParseHeaderNumber(). A
 * number that is malformed or out of range counts as absent and does not fail the head.
 * HeaderValue() returns a view into the caller's line, which must outlive it.
 */
#include "engine/input/http_headers.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace orvanta::engine {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Compares as unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and cut off
// as controls.
std::string_view TrimControls(std::string_view s) noexcept {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::uint64_t> ParseHeaderNumber(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying, so value cannot overflow: after 922337203685477580 a 7 still
    // gives 2^63 - 1, while an 8 is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) noexcept {
  // The colon must follow the name directly, so "Content-Type" does not match
  // "Content-Type-Options: x". The size test keeps the index inside the line.
  if (!StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':')
    return std::nullopt;
  return TrimControls(line.substr(name.size() + 1));
}

bool IsStatusLine(std::string_view line) noexcept {
  return StartsWithNoCase(line, "HTTP/") || StartsWithNoCase(line, "ICY ");
}

HeaderBlock::Line HeaderBlock::add(std::string_view raw) {
  std::string_view line = raw;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Clears before counting, so the status line counts towards its own response and each response
  // gets the full limits.
  if (IsStatusLine(line)) clear();
  bytes_ += raw.size();
  if (bytes_ > kMaxHeaderBytes || lines_.size() >= kMaxHeaderLines) return Line::kTooLarge;
  if (line.empty()) return Line::kEnd;
  lines_.emplace_back(line);
  return Line::kHeader;
}

void HeaderBlock::clear() noexcept {
  lines_.clear();
  bytes_ = 0;
}

ResponseHead ReadResponseHead(const std::vector<std::string>& lines) {
  ResponseHead head;
  head.icyStatus = !lines.empty() && StartsWithNoCase(lines.front(), "ICY ");
  head.radioServer = head.icyStatus;
  for (const auto& line : lines) {
    if (StartsWithNoCase(line, "icy-")) head.radioServer = true;
    if (auto v = HeaderValue(line, "Content-Length")) head.hasLength = ParseHeaderNumber(*v).has_value();
    if (auto v = HeaderValue(line, "Content-Type")) head.contentType = std::string(*v);
    if (auto v = HeaderValue(line, "icy-metaint")) {
      const auto n = ParseHeaderNumber(*v);
      // The last such line wins, even a bad one: 16000 followed by 0 leaves 0.
      head.metaint = (n && *n > 0 && *n <= kMaxMetaint) ? static_cast<std::size_t>(*n) : 0;
    }
    if (auto v = HeaderValue(line, "icy-br")) {
      const auto n = ParseHeaderNumber(*v);
      // Unlike metaint, a bad value here leaves an earlier good one in place.
      if (n && *n > 0 && *n <= static_cast<std::uint64_t>(kMaxIcyBitrateKbps)) {
        head.bitrateKbps = static_cast<int>(*n);
      }
    }
  }
  return head;
}

}  // namespace orvanta::engine
