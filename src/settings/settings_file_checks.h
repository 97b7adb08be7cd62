#pragma once
// Checks and text rules shared by every SettingsFile backend.
#include <optional>
#include <string_view>

namespace orvanta::settings_detail {

// The blanks the INI rules drop around names and values: space, tab, vertical tab, form
// feed and Ctrl-Z (the end-of-file mark some editors leave).
constexpr bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

constexpr std::string_view Trim(std::string_view s) noexcept {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Refuses (std::invalid_argument) a section, key or value that the file cannot hold and give
// back unchanged: a line break or NUL anywhere, "]" in a section name, "=" in a key, a key
// starting with "[" or ";", an empty section or key. Written anyway, such a text would break
// the file's lines apart and could plant other keys or sections.
void CheckStorable(std::string_view section, std::string_view key, std::string_view value);

// The integer reading rules: blanks, an optional sign, then decimal digits or hexadecimal
// digits after "$" or "0x"; nothing may follow. No value when the text is anything else.
std::optional<int> ParseInteger(std::string_view text) noexcept;

}  // namespace orvanta::settings_detail
