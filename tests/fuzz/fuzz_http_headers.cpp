// Response heads: the lines kept stay within the limits and carry no line breaks; the
// numbers taken from them (icy-metaint, icy-br, Content-Length) are exactly the
// digits of a header, inside their ranges, or absent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/input/http_headers.h"
#include "fuzz_check.h"

using namespace orvanta::engine;

namespace {

bool AllDigitsWithBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The number parser on the whole input.
  const auto number = ParseHeaderNumber(input);
  if (number) {
    FUZZ_CHECK(AllDigitsWithBlanks(input));
    FUZZ_CHECK(ParseHeaderNumber(std::to_string(*number)) == number);
  } else if (AllDigitsWithBlanks(input)) {
    // Only a value beyond 2^63 - 1 (19 digits) may be refused.
    std::string_view digits = input.substr(input.find_first_of("0123456789"));
    digits = digits.substr(0, digits.find_first_not_of("0123456789"));
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    FUZZ_CHECK(firstNonZero != std::string_view::npos && digits.size() - firstNonZero >= 19);
  }

  // The input as lines the way libcurl hands them over, one call per line.
  HeaderBlock block;
  bool tooLarge = false;
  std::string_view rest = input;
  while (!rest.empty() && !tooLarge) {
    const std::size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(raw.size());
    switch (block.add(raw)) {
      case HeaderBlock::Line::kTooLarge:
        tooLarge = true;
        break;
      case HeaderBlock::Line::kEnd:
      case HeaderBlock::Line::kHeader:
        break;
    }
  }
  std::size_t bytes = 0;
  FUZZ_CHECK(block.lines().size() <= kMaxHeaderLines);
  for (const auto& line : block.lines()) {
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(line.back() != '\r' && line.back() != '\n');
    bytes += line.size();
  }
  FUZZ_CHECK(bytes <= kMaxHeaderBytes);

  const ResponseHead head = ReadResponseHead(block.lines());
  FUZZ_CHECK(head.metaint <= kMaxMetaint);
  FUZZ_CHECK(!head.bitrateKbps || (*head.bitrateKbps > 0 && *head.bitrateKbps <= kMaxIcyBitrateKbps));
  FUZZ_CHECK(!head.icyStatus || head.radioServer);
  FUZZ_CHECK(head.endless() == (!head.hasLength || head.radioServer));
  // The last icy-metaint line decides; a bit rate comes from some valid icy-br line.
  bool metaintDecided = false;
  bool bitrateFound = !head.bitrateKbps;
  for (auto it = block.lines().rbegin(); it != block.lines().rend(); ++it) {
    if (const auto v = HeaderValue(*it, "icy-metaint"); v && !metaintDecided) {
      const auto n = ParseHeaderNumber(*v);
      FUZZ_CHECK(head.metaint == (n && *n > 0 && *n <= kMaxMetaint ? static_cast<std::size_t>(*n) : 0));
      metaintDecided = true;
    }
    if (const auto v = HeaderValue(*it, "icy-br"); v && head.bitrateKbps) {
      const auto n = ParseHeaderNumber(*v);
      bitrateFound = bitrateFound || (n && *n == static_cast<std::uint64_t>(*head.bitrateKbps));
    }
  }
  if (!metaintDecided) FUZZ_CHECK(head.metaint == 0);
  FUZZ_CHECK(bitrateFound);
  return 0;
}
