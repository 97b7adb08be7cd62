#pragma once
// Reading HLS playlists (master and media). Pure apart from URL resolution through
// libcurl's URL parser; no I/O.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::engine {

// Larger playlists are not something a station sends; they are refused.
inline constexpr std::size_t kMaxHlsPlaylistBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHlsEntries = 10000;
// The target duration (the reload wait) is taken within these bounds, a segment's
// length up to the top one; a value that is no number, negative or infinite is absent.
inline constexpr double kMinHlsTargetSeconds = 1.0;
inline constexpr double kMaxHlsTargetSeconds = 30.0;
inline constexpr double kMaxHlsSegmentSeconds = 30.0;

struct HlsVariant {
  std::string uri;  // absolute
  std::int64_t bandwidth = 0;
  std::string codecs;
  std::string audioGroup;
  bool audioOnly = false;  // CODECS names audio codecs only
};

struct HlsRendition {
  std::string type;  // AUDIO, VIDEO, SUBTITLES, ...
  std::string groupId;
  std::string name;
  std::string uri;  // absolute, empty when the rendition is muxed into the variant
  bool isDefault = false;
};

struct HlsKey {
  enum class Method { kNone, kAes128, kOther };
  Method method = Method::kNone;
  std::string methodName;
  std::string uri;  // absolute
  std::optional<std::array<std::uint8_t, 16>> iv;
};

struct HlsMap {
  std::string uri;  // absolute
  bool operator==(const HlsMap&) const = default;
};

struct HlsSegment {
  std::string uri;  // absolute
  double duration = 0.0;  // #EXTINF, else the target duration; 0 when neither is given
  std::uint64_t sequence = 0;
  bool discontinuity = false;  // a discontinuity tag stands before it
  HlsKey key;
  std::optional<HlsMap> map;
};

struct HlsPlaylist {
  bool master = false;
  // Master playlists.
  std::vector<HlsVariant> variants;
  std::vector<HlsRendition> renditions;
  // Media playlists.
  double targetDuration = 0.0;  // 0 when absent
  std::uint64_t mediaSequence = 0;
  bool endList = false;
  std::vector<HlsSegment> segments;
  // A name for the station (EXT-X-SESSION-DATA com.apple.hls.title, or #PLAYLIST:).
  std::string name;
};

struct HlsParseResult {
  int error = 0;  // BASS_OK, or the engine error code that explains the refusal
  HlsPlaylist playlist;
};

// True for an M3U text that carries HLS tags (#EXTM3U first, #EXT-X- somewhere).
bool LooksLikeHls(std::string_view text);

// True when the first bytes of a body start an M3U playlist (#EXTM3U).
bool LooksLikeHlsStart(std::string_view firstBytes);

// True for the content types HLS playlists are served with.
bool IsHlsContentType(std::string_view contentType);

// Parses `text` fetched from `baseUrl`. Refuses texts over kMaxHlsPlaylistBytes or
// kMaxHlsEntries entries (FILEFORM) and URIs other than http(s) (ILLPARAM).
HlsParseResult ParseHlsPlaylist(std::string_view text, const std::string& baseUrl);

// The variant to play: among audio-only variants when there are any, the highest
// bandwidth not above `maxBandwidth`, else the lowest. Null when there is none.
const HlsVariant* ChooseHlsVariant(const HlsPlaylist& master, std::int64_t maxBandwidth = 320000);

// The URI of the media playlist to load for `variant`: its audio group's rendition
// with a URI of its own (the default one first) when there is one, else the variant's.
std::string HlsMediaUri(const HlsPlaylist& master, const HlsVariant& variant);

// `reference` resolved against `base` (RFC 3986); empty when either is malformed.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace orvanta::engine
