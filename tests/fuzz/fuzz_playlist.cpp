// Station lists: whatever the body, every entry is an http(s) URL on one line with
// nothing to trim, and recognising a list never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/playlist.h"
#include "fuzz_check.h"

using namespace orvanta::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : ParsePlaylist(body)) {
    FUZZ_CHECK(IsHttpUrl(entry));
    FUZZ_CHECK(entry.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(!entry.empty() && static_cast<unsigned char>(entry.front()) > ' ' &&
               static_cast<unsigned char>(entry.back()) > ' ');
    FUZZ_CHECK(body.find(entry) != std::string_view::npos);  // taken from the body as it stands
  }
  // The first line doubles as a content type and a URL.
  const std::string_view firstLine = body.substr(0, body.find('\n'));
  static_cast<void>(GuessPlaylist(firstLine, firstLine));
  static_cast<void>(BodyLooksLikePlaylist(body.substr(0, 64)));
  return 0;
}
