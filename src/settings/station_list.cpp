/*
 * Edits a list of station names held in memory and carries each change over to the settings file,
 * which alone holds the URLs. Additions and removals touch one entry, while moves and edits
 * rebuild the whole section through WriteInListOrder. StationNameKey decides whether a name is
 * taken, SettingsFile::FoldName whether two names share one entry of the file. The order of list
 * change, handler call and write differs between methods and settles what remains when a write
 * throws.
 */
#include "settings/station_list.h"

#include <set>
#include <stdexcept>
#include <utility>

#include "settings/settings_file.h"
#include "settings/station_name_key.h"

namespace orvanta {

using directory::StationEntry;

StationList::StationList(SettingsFile* settings) : settings_(settings) {}

void StationList::SetChangeHandler(ChangeHandler handler) {
  onChange_ = std::move(handler);
}

SettingsFile& StationList::File() const {
  // The same words as the window's own guard, since a failed add shows them.
  if (settings_ == nullptr) throw std::runtime_error("The settings file is not available");
  return *settings_;
}

std::vector<std::string> StationList::FileKeys() const {
  std::vector<std::string> keys;
  if (settings_ != nullptr) settings_->ReadSection(kSection, keys);
  return keys;
}

void StationList::Changed(Change change, std::size_t index) const {
  // The handler runs to its end before the caller goes on; in Add and Move that is before the file
  // is written.
  if (onChange_) onChange_(change, index);
}

void StationList::Load(const StationEntry& firstStation) {
  SettingsFile& file = File();
  std::vector<std::string> names;
  if (file.SectionExists(kSection)) {
    file.ReadSection(kSection, names);
  } else {
    // On Unix an unreadable file also counts as having no section; this write then throws instead
    // of replacing it, and names_ is still untouched.
    file.WriteString(kSection, firstStation.name, firstStation.url);
    names.push_back(firstStation.name);
  }
  names_ = std::move(names);
  Changed(Change::Loaded, 0);
}

std::string StationList::Url(std::size_t index, std::string_view def) const {
  if (settings_ == nullptr || index >= names_.size()) return std::string(def);
  return settings_->ReadString(kSection, names_[index], def);
}

int StationList::LastIndexOfUrl(std::string_view url) const {
  // Each name is looked up: a name may have lost its entry, or two may share a URL.
  int found = -1;
  // No early exit, because the last match counts: with the URL at 1 and 4 the result is 4. On Unix
  // each lookup reads the whole file.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // A default no URL can equal: a name without an entry matches nothing.
    if (Url(i, "\n") == url) found = static_cast<int>(i);
  }
  return found;
}

int StationList::IndexOf(std::string_view name) const {
  const std::string key = StationNameKey(name);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (StationNameKey(names_[i]) == key) return static_cast<int>(i);
  }
  return -1;
}

bool StationList::Contains(std::string_view name) const {
  if (IndexOf(name) >= 0) return true;
  const std::string wanted = StationNameKey(name);
  for (const std::string& key : FileKeys()) {
    if (StationNameKey(key) == wanted) return true;
  }
  return false;
}

StationList::Refusal StationList::Check(std::string_view name, std::string_view url) const {
  const std::string trimmedName = directory::TrimControls(name);
  const std::string trimmedUrl = directory::TrimControls(url);
  if (trimmedName.empty() || trimmedUrl.empty()) return Refusal::Empty;
  if (!directory::IsStorableStationName(trimmedName)) return Refusal::NameNotStorable;
  if (!directory::IsStorableStationUrl(trimmedUrl)) return Refusal::UrlNotStorable;
  if (!directory::IsHttpUrl(trimmedUrl)) return Refusal::UrlNotPlayable;
  // Last, since it may have to read the file, and Edit relies on Duplicate meaning that every
  // other test passed.
  if (Contains(trimmedName)) return Refusal::Duplicate;
  return Refusal::None;
}

StationList::Refusal StationList::Add(const StationEntry& station) {
  const Refusal refusal = Check(station.name, station.url);
  if (refusal != Refusal::None) return refusal;
  const std::string name = directory::TrimControls(station.name);
  names_.push_back(name);
  // The entry is not written yet, so a handler asking for this station's URL gets its default.
  Changed(Change::Added, names_.size() - 1);
  File().WriteString(kSection, name, directory::TrimControls(station.url));
  return Refusal::None;
}

void StationList::Remove(std::size_t index) {
  if (index >= names_.size()) return;
  // Must come before the erase, which takes away the name to delete. DeleteKey reports no failure,
  // so the name leaves the list either way.
  if (settings_ != nullptr) settings_->DeleteKey(kSection, names_[index]);
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed(Change::Removed, index);
}

void StationList::WriteInListOrder(const std::vector<std::string>& names, std::size_t index,
                                   const std::string& url) {
  SettingsFile& file = File();
  std::vector<std::pair<std::string, std::string>> entries;
  // Folded names already dealt with. WriteSection drops whatever is not in `entries`, so all
  // values are collected before it runs. Example: with A, B, C listed and X only in the file,
  // editing B to D writes A, D, C, X; B is marked here and so not carried over as a leftover.
  std::set<std::string> listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string value = url;
    if (i != index) {
      // A name listed without an entry of the file stays without one.
      value = file.ReadString(kSection, names[i], "\n");
      // An entry with an empty value is not skipped: only a missing one gives back the line break.
      if (value == "\n") continue;
    }
    if (listed.insert(SettingsFile::FoldName(names[i])).second) entries.emplace_back(names[i], std::move(value));
  }
  // An edited station's old name goes with it.
  if (index < names_.size()) listed.insert(SettingsFile::FoldName(names_[index]));
  for (const std::string& key : FileKeys()) {
    if (listed.insert(SettingsFile::FoldName(key)).second)
      entries.emplace_back(key, file.ReadString(kSection, key, ""));
  }
  file.WriteSection(kSection, entries);
}

bool StationList::Move(std::size_t from, std::size_t to) {
  if (from >= names_.size() || to >= names_.size()) return false;
  if (from == to) return true;
  std::vector<std::string> names = names_;
  std::string moved = std::move(names[from]);
  names.erase(names.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` counts after the removal: in A, B, C, D a move from 0 to 2 gives B, C, A, D. The largest
  // `to` equals the shortened size and appends.
  names.insert(names.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  names_.swap(names);
  Changed(Change::Moved, to);
  // An index past the end matches no position, so every value comes from the file and the empty
  // URL is never used.
  WriteInListOrder(names_, names_.size(), {});
  return true;
}

StationList::Refusal StationList::Edit(std::size_t index, const StationEntry& station) {
  if (index >= names_.size()) return Refusal::Empty;
  const std::string name = directory::TrimControls(station.name);
  const std::string url = directory::TrimControls(station.url);
  Refusal refusal = Check(name, url);
  // Its own name is no duplicate: the station may keep it or spell it anew.
  if (refusal == Refusal::Duplicate && SettingsFile::FoldName(name) == SettingsFile::FoldName(names_[index]) &&
      IndexOf(name) == static_cast<int>(index)) {
    // IndexOf gives the first match, so a name also listed further up stays refused. "Jazz"
    // respelled "JAZZ" passes if no earlier position matches.
    refusal = Refusal::None;
  }
  if (refusal != Refusal::None) return refusal;
  std::vector<std::string> names = names_;
  names[index] = name;
  WriteInListOrder(names, index, url);  // the old name is read from names_ before it changes
  names_[index] = name;
  Changed(Change::Edited, index);
  return Refusal::None;
}

std::vector<StationEntry> StationList::Known() const {
  std::vector<StationEntry> known;
  std::set<std::string> folded;
  for (const std::string& key : FileKeys()) {
    // settings_ needs no null test here: without a file FileKeys is empty and the loop never runs.
    known.push_back({key, settings_->ReadString(kSection, key, "")});
    folded.insert(SettingsFile::FoldName(key));
  }
  for (const std::string& name : names_) {
    if (folded.insert(SettingsFile::FoldName(name)).second) known.push_back({name, {}});
  }
  return known;
}

std::vector<StationEntry> StationList::Stored() const {
  std::vector<StationEntry> stored;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::string url = Url(i, "");
    // A missing entry and one with an empty value both read as empty, and both are left out.
    if (!url.empty()) stored.push_back({names_[i], std::move(url)});
  }
  return stored;
}

directory::ImportPlan StationList::PlanImport(const directory::ParsedPlaylist& incoming) const {
  // Known() covers file entries and listed names alike, and the key function is the one Contains
  // uses, so plan and Add judge names the same way.
  return directory::PlanImport(incoming, Known(),
                               [](const std::string& name) { return StationNameKey(name); });
}

}  // namespace orvanta
