// Station lists to import (M3U/M3U8, PLS, XSPF): whatever the file, reading it never
// fails and gives only http(s) addresses; the import plan adds only storable, distinct
// names and addresses and accounts for every entry; what it adds, written as M3U8 or
// PLS, reads back the same.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "directory/playlist_files.h"
#include "fuzz_check.h"

using namespace orvanta::directory;

namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the format; the rest is the file.
  const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const PlaylistFormat kFormats[] = {PlaylistFormat::M3u, PlaylistFormat::Pls, PlaylistFormat::Xspf,
                                            PlaylistFormat::Unknown};
  PlaylistFormat format = kFormats[data[0] % 4];
  if (format == PlaylistFormat::Unknown) format = SniffFormat(content);
  const ParsedPlaylist parsed = ParsePlaylist(content, format);
  FUZZ_CHECK(parsed.refused >= 0);
  for (const StationEntry& s : parsed.stations) {
    FUZZ_CHECK(IsHttpUrl(s.url));
    FUZZ_CHECK(TrimControls(s.url) == s.url);
  }

  const ImportPlan plan = PlanImport(parsed, {});
  FUZZ_CHECK(plan.toAdd.size() + static_cast<std::size_t>(plan.alreadyThere) +
                 static_cast<std::size_t>(plan.refused) ==
             parsed.stations.size() + static_cast<std::size_t>(parsed.refused));
  std::set<std::string> names;
  std::set<std::string> urls;
  for (const StationEntry& s : plan.toAdd) {
    FUZZ_CHECK(IsStorableStationName(s.name));
    FUZZ_CHECK(IsHttpUrl(s.url) && IsStorableStationUrl(s.url) && FitsStoredUrlLength(s.url));
    FUZZ_CHECK(names.insert(AsciiLower(s.name)).second);
    FUZZ_CHECK(urls.insert(s.url).second);
  }
  // Planning again against what it adds adds nothing.
  ParsedPlaylist again;
  again.stations = plan.toAdd;
  FUZZ_CHECK(PlanImport(again, plan.toAdd).toAdd.empty());

  // An export of the stations reads back as it was written.
  FUZZ_CHECK(ParsePlaylist(WriteM3u8(plan.toAdd), PlaylistFormat::M3u).stations == plan.toAdd);
  FUZZ_CHECK(ParsePlaylist(WritePls(plan.toAdd), PlaylistFormat::Pls).stations == plan.toAdd);
  return 0;
}
