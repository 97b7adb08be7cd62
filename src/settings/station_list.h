#pragma once
// StationList: the ordered list of named stations, and the one writer of the settings file's
// section "urls", where a station's name is a key and its URL the value.
//
// The list holds names: those of the file in file order at Load, then those added since. URLs
// are read from the file whenever they are asked for, so a hand edit of a URL takes effect at
// the next play; a station written into the file by hand is listed at the next Load, and one
// edited away stays listed without an entry until then. Two names are one station when their
// StationNameKey is equal: whenever the file takes them for one key, and for full Unicode
// case folding too, so no add or import can replace another station's entry.
//
// No toolkit: a view of the list follows it through the change handler.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/playlist_files.h"
#include "directory/station_names.h"

namespace orvanta {

class SettingsFile;

class StationList {
 public:
  static constexpr std::string_view kSection = "urls";

  // Why Check or Add turns a station down, in the order the checks run.
  enum class Refusal {
    None,
    Empty,            // no name or no URL (once blanks at the ends are gone)
    NameNotStorable,  // the file would not give the name back unchanged
    UrlNotStorable,   // the URL would break the file
    UrlNotPlayable,   // not an http: or https: URL with a host
    Duplicate,        // the name is listed or an entry of the file already
  };

  enum class Change { Loaded, Added, Removed, Moved, Edited };
  // Called after every change, with the position added, removed, edited or moved to (0 for
  // Loaded). For Moved every position between the old and the new one changed.
  using ChangeHandler = std::function<void(Change change, std::size_t index)>;

  // `settings` may be null: reads then find nothing and writes throw std::runtime_error.
  explicit StationList(SettingsFile* settings);

  void SetChangeHandler(ChangeHandler handler);

  // Lists the names of the file's stations in file order. A file without stations gets
  // `firstStation` written and listed. Throws what the file throws; the list stays as it was.
  void Load(const directory::StationEntry& firstStation);

  std::size_t Count() const noexcept { return names_.size(); }
  const std::vector<std::string>& Names() const noexcept { return names_; }
  // The URL the file holds for the station at `index`; `def` when it holds none or there is
  // no such position.
  std::string Url(std::size_t index, std::string_view def) const;
  // The last position whose URL is exactly `url` (letter case counts), or -1.
  int LastIndexOfUrl(std::string_view url) const;
  // The first position listing `name` (as StationNameKey compares names), or -1.
  int IndexOf(std::string_view name) const;
  // Whether `name` is taken: listed, or a key of the file not listed yet.
  bool Contains(std::string_view name) const;

  // Whether Add would take the station. Blanks and control characters at the ends of name
  // and URL are no part of them.
  Refusal Check(std::string_view name, std::string_view url) const;
  // Checks the station, then lists it at the end and stores it (the trimmed texts). Nothing
  // changes when it is refused. A write the file refuses throws, and the name stays listed
  // without an entry, as the add dialog has always left it.
  Refusal Add(const directory::StationEntry& station);
  // Takes the station at `index` off the list and out of the file; nothing for a position
  // outside the list.
  void Remove(std::size_t index);

  // Moves the station at `from` to `to` (positions in the list as it is) and writes [urls] in
  // the list's order, in one write. False (nothing changes) for a position outside the list.
  // A write the file refuses throws; the list then keeps the new order.
  bool Move(std::size_t from, std::size_t to);
  // Gives the station at `index` a new name and URL with the rules of Add, its own name not
  // counting as taken (a new spelling of it is fine). Its place in the list and the file stays.
  // A write the file refuses throws, and the list keeps the old name.
  Refusal Edit(std::size_t index, const directory::StationEntry& station);

  // Every entry of the file in file order, then the names listed without an entry (URL empty).
  std::vector<directory::StationEntry> Known() const;
  // The listed stations that have a URL in the file, in list order (what an export writes).
  std::vector<directory::StationEntry> Stored() const;
  // What importing `incoming` would add: safe names made unique against Known() by
  // StationNameKey, URLs not known yet. Add them one by one.
  directory::ImportPlan PlanImport(const directory::ParsedPlaylist& incoming) const;

 private:
  SettingsFile& File() const;  // throws when there is none
  std::vector<std::string> FileKeys() const;
  void Changed(Change change, std::size_t index) const;
  // Writes [urls] in the order of `names` (the list as it is to be); entries of the file no
  // name lists stay behind them. The position `index` gets `url` (none: past the end).
  void WriteInListOrder(const std::vector<std::string>& names, std::size_t index, const std::string& url);

  SettingsFile* settings_;
  std::vector<std::string> names_;
  ChangeHandler onChange_;
};

}  // namespace orvanta
