#pragma once
// Recognising and reading PLS and M3U/M3U8 station lists. Pure, no I/O.
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::engine {

enum class PlaylistGuess {
  kNotPlaylist,  // the response announces audio (or something else we do not read as a list)
  kPlaylist,     // content type or URL extension says it is a list
  kLookAtBody,   // neither says; decide from the first bytes
};

// From the Content-Type value (may be empty) and the request URL.
PlaylistGuess GuessPlaylist(std::string_view contentType, std::string_view url);

// True when the first bytes of a body read like a PLS or M3U list.
bool BodyLooksLikePlaylist(std::string_view firstBytes);

// The entries in order (PLS: by FileN number; M3U: every non-comment line), trimmed.
// Only http: and https: entries are returned.
std::vector<std::string> ParsePlaylist(std::string_view body);

// True for URLs the engine may open: http:// or https:// (scheme case-insensitive).
bool IsHttpUrl(std::string_view url);

}  // namespace orvanta::engine
