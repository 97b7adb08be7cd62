#pragma once
// Station lists in the playlist formats of other players: reading M3U/M3U8, PLS and XSPF,
// writing M3U8 and PLS, and deciding what an import adds to the station list.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/station_names.h"

namespace orvanta::directory {

enum class PlaylistFormat { Unknown, M3u, Pls, Xspf };

// Files larger than this are not read (a station list is a few KiB).
inline constexpr std::size_t kMaxPlaylistBytes = 4u * 1024u * 1024u;

// By the file name's extension (any letter case): .m3u/.m3u8, .pls, .xspf.
PlaylistFormat FormatFromFileName(std::string_view fileName);
// By the content: "[playlist]" first is PLS, an XML start is XSPF, "#EXTM3U" or a URL line M3U.
PlaylistFormat SniffFormat(std::string_view content);

// An entry an import leaves out, and why ("no address", "not http(s)", "too long",
// "unreadable").
struct RefusedEntry {
  std::string entry;   // its name, else its address, as the file gives it
  std::string reason;
};

struct ParsedPlaylist {
  // Entries with an http(s) URL, in file order; the name is the title given by the file,
  // or empty when it gives none.
  std::vector<StationEntry> stations;
  int refused = 0;  // entries without a URL or with one that is not http(s)
  std::vector<RefusedEntry> refusedEntries;  // each of them, in file order
};

// Content may be UTF-8 (a byte-order mark is skipped) or, failing that, Latin-1.
ParsedPlaylist ParsePlaylist(std::string_view content, PlaylistFormat format);

// "#EXTM3U", then "#EXTINF:-1,Name" and the URL for each station; UTF-8, LF line ends.
std::string WriteM3u8(const std::vector<StationEntry>& stations);
// "[playlist]", FileN/TitleN/LengthN=-1 per station, NumberOfEntries, Version=2.
std::string WritePls(const std::vector<StationEntry>& stations);

struct ImportPlan {
  std::vector<StationEntry> toAdd;  // names safe for the settings file and not taken
  int alreadyThere = 0;             // same URL as a listed station or an earlier entry
  int refused = 0;                  // no URL, not http(s), or a URL the file cannot hold
  std::vector<RefusedEntry> refusedEntries;  // the incoming ones first, then the plan's own
};

// Turns a name into the form in which names compare (the settings file ignores letter case).
using NameFold = std::function<std::string(const std::string&)>;

// Decides what importing `incoming` into a list holding `existing` does. Names are made
// safe (SafeStationName; the URL's host when none is left) and unique with " (2)" ...
// against the existing names and those added before, compared through `fold` (ASCII letter
// case when empty). Existing entries never change.
ImportPlan PlanImport(const ParsedPlaylist& incoming, const std::vector<StationEntry>& existing,
                      const NameFold& fold = {});

}  // namespace orvanta::directory
