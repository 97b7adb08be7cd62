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
  if (onChange_) onChange_(change, index);
}

void StationList::Load(const StationEntry& firstStation) {
  SettingsFile& file = File();
  std::vector<std::string> names;
  if (file.SectionExists(kSection)) {
    file.ReadSection(kSection, names);
  } else {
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
  if (Contains(trimmedName)) return Refusal::Duplicate;
  return Refusal::None;
}

StationList::Refusal StationList::Add(const StationEntry& station) {
  const Refusal refusal = Check(station.name, station.url);
  if (refusal != Refusal::None) return refusal;
  const std::string name = directory::TrimControls(station.name);
  names_.push_back(name);
  Changed(Change::Added, names_.size() - 1);
  File().WriteString(kSection, name, directory::TrimControls(station.url));
  return Refusal::None;
}

void StationList::Remove(std::size_t index) {
  if (index >= names_.size()) return;
  if (settings_ != nullptr) settings_->DeleteKey(kSection, names_[index]);
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed(Change::Removed, index);
}

std::vector<StationEntry> StationList::Known() const {
  std::vector<StationEntry> known;
  std::set<std::string> folded;
  for (const std::string& key : FileKeys()) {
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
    if (!url.empty()) stored.push_back({names_[i], std::move(url)});
  }
  return stored;
}

directory::ImportPlan StationList::PlanImport(const directory::ParsedPlaylist& incoming) const {
  return directory::PlanImport(incoming, Known(),
                               [](const std::string& name) { return StationNameKey(name); });
}

}  // namespace orvanta
