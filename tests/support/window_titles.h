#pragma once
// The program's window titles as patterns for XvfbDisplay::waitForWindow (regular expressions).
#include <string>

namespace orvanta::testing {

inline const std::string kMainTitle = "^Orvanta - internet radio client by Morvessa$";
inline const std::string kWidgetTitle = "^Orvanta - internet radio client by Morvessa \\[widget\\]$";

}  // namespace orvanta::testing
