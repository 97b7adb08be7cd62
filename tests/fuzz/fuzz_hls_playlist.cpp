// HLS playlists: whatever the text, reading it never fails; a list that is taken names
// only http(s) addresses, numbers its segments one after another and states durations
// within their bounds; choosing a variant of a master list always finds one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/errors.h"
#include "engine/input/hls_playlist.h"
#include "engine/input/playlist.h"
#include "fuzz_check.h"

using namespace orvanta::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static_cast<void>(LooksLikeHlsStart(text.substr(0, 64)));
  static_cast<void>(IsHlsContentType(text.substr(0, text.find('\n'))));
  const HlsParseResult r = ParseHlsPlaylist(text, "http://127.0.0.1:8000/live/index.m3u8?token=1");
  if (r.error != orvanta::BASS_OK) return 0;
  const HlsPlaylist& p = r.playlist;
  FUZZ_CHECK(LooksLikeHls(text));
  FUZZ_CHECK(p.targetDuration == 0.0 ||
             (p.targetDuration >= kMinHlsTargetSeconds && p.targetDuration <= kMaxHlsTargetSeconds));
  FUZZ_CHECK(p.segments.size() <= kMaxHlsEntries);
  for (std::size_t i = 0; i < p.segments.size(); ++i) {
    const HlsSegment& s = p.segments[i];
    FUZZ_CHECK(IsHttpUrl(s.uri));
    FUZZ_CHECK(std::isfinite(s.duration) && s.duration >= 0.0 && s.duration <= kMaxHlsSegmentSeconds);
    // One after another: a segment is missing from a list only where the window has moved.
    if (i > 0) FUZZ_CHECK(s.sequence == p.segments[i - 1].sequence + 1);
    if (s.key.method != HlsKey::Method::kNone && !s.key.uri.empty()) FUZZ_CHECK(IsHttpUrl(s.key.uri));
    if (s.map) FUZZ_CHECK(IsHttpUrl(s.map->uri));
  }
  for (const HlsVariant& v : p.variants) FUZZ_CHECK(IsHttpUrl(v.uri));
  for (const HlsRendition& rendition : p.renditions) {
    if (!rendition.uri.empty()) FUZZ_CHECK(IsHttpUrl(rendition.uri));
  }
  if (p.master) {
    const HlsVariant* chosen = ChooseHlsVariant(p);
    FUZZ_CHECK((chosen == nullptr) == p.variants.empty());
    if (chosen != nullptr) FUZZ_CHECK(IsHttpUrl(HlsMediaUri(p, *chosen)));
  }
  return 0;
}
