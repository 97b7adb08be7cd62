#pragma once
// One title that played.
#include <cstdint>
#include <string>

namespace orvanta::history {

struct HistoryEntry {
  std::int64_t id = 0;         // grows with every entry: the newest has the largest
  std::string title;           // UTF-8, as the station sent it
  std::string station;         // the station's name as the list names it
  std::string url;             // the station's address
  std::int64_t startedMs = 0;  // when it started, ms since 1970-01-01 UTC
  std::int64_t playedMs = 0;   // how long it played, pauses not counted

  bool operator==(const HistoryEntry&) const = default;
};

// The default and the setting's name for the most entries kept; 0 keeps none.
inline constexpr int kDefaultHistoryLimit = 20000;

}  // namespace orvanta::history
