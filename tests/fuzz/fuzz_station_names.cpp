// Station names: two names the settings file takes for one key always compare equal;
// adding stations one by one (each refused when its name is taken) stores every one
// under a key of its own; and an import plan on top of them loses or rewrites none.
// The file is the settings file's own text in memory (IniText), written as StationList
// writes it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "directory/playlist_files.h"
#include "fuzz_check.h"
#include "settings/settings_file.h"
#include "settings/settings_file_ini.h"
#include "settings/station_name_key.h"

using namespace orvanta;
using directory::StationEntry;

namespace {

constexpr std::size_t kMaxNames = 12;

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (parts.size() < kMaxNames) {
    const std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Layout: stored names \x01 imported names, each list separated by line feeds.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\x01');
  const std::vector<std::string> stored = Split(input.substr(0, split), '\n');
  const std::vector<std::string> imported =
      split == std::string_view::npos ? std::vector<std::string>{} : Split(input.substr(split + 1), '\n');

  std::vector<std::string> all = stored;
  all.insert(all.end(), imported.begin(), imported.end());
  for (const std::string& a : all) {
    for (const std::string& b : all) {
      if (SettingsFile::FoldName(a) == SettingsFile::FoldName(b)) FUZZ_CHECK(StationNameKey(a) == StationNameKey(b));
    }
  }

  // Adding as the station list does: a storable name whose key is not taken yet.
  ini::IniText file = ini::IniText::FromFileBytes("[urls]\n");
  std::map<std::string, std::string> urlOf;  // name as stored -> its address
  std::vector<StationEntry> known;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::string name = directory::TrimControls(stored[i]);
    if (!directory::IsStorableStationName(name)) continue;
    bool taken = false;
    for (const StationEntry& k : known) taken = taken || StationNameKey(k.name) == StationNameKey(name);
    if (taken) continue;
    const std::string url = "http://127.0.0.1:9/stored/" + std::to_string(i);
    file.Set("urls", name, url);
    urlOf[name] = url;
    known.push_back({name, url});
  }
  // No two stored names are one key, for the file or for us.
  FUZZ_CHECK(file.Keys("urls").size() == known.size());
  for (const StationEntry& k : known) FUZZ_CHECK(file.Value("urls", k.name) == k.url);

  directory::ParsedPlaylist incoming;
  for (std::size_t i = 0; i < imported.size(); ++i)
    incoming.stations.push_back({imported[i], "http://127.0.0.1:9/imported/" + std::to_string(i)});
  const directory::ImportPlan plan =
      directory::PlanImport(incoming, known, [](const std::string& name) { return StationNameKey(name); });
  for (const StationEntry& s : plan.toAdd) {
    for (const StationEntry& k : known) FUZZ_CHECK(StationNameKey(k.name) != StationNameKey(s.name));
    file.Set("urls", s.name, s.url);
    known.push_back(s);
  }
  // Every station, old and new, under its own key with its own address.
  const ini::IniText reread = ini::IniText::FromFileBytes(file.ToFileBytes());
  FUZZ_CHECK(reread.Keys("urls").size() == known.size());
  for (const StationEntry& k : known) FUZZ_CHECK(reread.Value("urls", k.name) == k.url);
  return 0;
}
