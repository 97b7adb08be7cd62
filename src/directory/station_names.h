#pragma once
// Station entries and the rules a station must meet to live in the settings file: the name
// is a key of the section "urls", the URL its value. StationList (src/settings) applies them
// for every writer of that section.
#include <functional>
#include <string>
#include <string_view>

namespace orvanta::directory {

// A station as the list keeps it; both texts UTF-8.
struct StationEntry {
  std::string name;
  std::string url;
  bool operator==(const StationEntry&) const = default;
};

// The longest URL the settings file gives back unchanged.
inline constexpr std::size_t kMaxStoredUrlChars = 2047;

// Removes characters below code 33 (blanks, control characters) at both ends.
std::string TrimControls(std::string_view text);

// True when the name can be a key of the settings file and read back unchanged: no "=",
// line break or NUL, no "[" or ";" at its start, no quote at either end, well-formed UTF-8,
// not empty.
bool IsStorableStationName(std::string_view name);
// True when the URL can be stored as a value without breaking the file: no line break or
// NUL, not enclosed in a pair of quotes. (Reading gives back kMaxStoredUrlChars at most.)
bool IsStorableStationUrl(std::string_view url);
// True when the URL is read back whole: not longer than kMaxStoredUrlChars characters.
bool FitsStoredUrlLength(std::string_view url);

// A name that passes IsStorableStationName, made from any text: ill-formed UTF-8 and control
// characters become blanks, "=" becomes "-", a leading "[" "(", a leading ";" ":", quotes at
// the ends typographic ones; blanks at the ends go. Empty when nothing is left.
std::string SafeStationName(std::string_view name);

// `name`, or `name` + " (2)", " (3)" ... : the first that `taken` does not report.
std::string UniqueStationName(const std::string& name, const std::function<bool(const std::string&)>& taken);

// True for an absolute http: or https: URL with a host (scheme letters in any case).
bool IsHttpUrl(std::string_view url);
// The host of an http(s) URL, without user info, port or brackets; empty when there is none.
std::string UrlHost(std::string_view url);

}  // namespace orvanta::directory
