// The parts of SettingsFile that every backend shares: typed values on top of the text
// operations, and the checks before a write.
#include "settings/settings_file.h"

#include <cstdint>
#include <stdexcept>

#include "settings/settings_file_checks.h"

namespace orvanta {

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

namespace settings_detail {

namespace {
// NUL counts as well as both line-break characters, because each of the three would end or spoil
// the one line an entry has.
bool IsLineBreakOrNul(char c) noexcept {
  return c == '\r' || c == '\n' || c == '\0';
}

[[noreturn]] void Refuse(const char* why) {
  throw std::invalid_argument(std::string("This text cannot be stored in the settings file: ") + why);
}

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// The first pass looks at the raw texts. The name tests then use the trimmed key, since blanks
// around it would hide a bad first character: " ;x" has to be refused just like ";x".
void CheckStorable(std::string_view section, std::string_view key, std::string_view value) {
  for (std::string_view text : {section, key, value}) {
    for (char c : text) {
      if (IsLineBreakOrNul(c)) Refuse("it holds a line break or a NUL character");
    }
  }
  const std::string_view name = Trim(key);
  if (Trim(section).empty()) Refuse("the section name is empty");
  if (section.find(']') != std::string_view::npos) Refuse("the section name holds \"]\"");
  if (name.empty()) Refuse("the name is empty");
  // A reader splits an entry at its first "=", so key "a=b" with value "c" would come back as key
  // "a" with value "b=c".
  if (name.find('=') != std::string_view::npos) Refuse("the name holds \"=\"");
  if (name.front() == '[' || name.front() == ';') Refuse("the name starts with \"[\" or \";\"");
}

// Blanks are skipped only in front; one after the digits is refused like any other stray
// character.
std::optional<int> ParseInteger(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  // Either sign is consumed, but only "-" sets the flag, so "+5" reads as 5.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

  if (pos < text.size() && (text[pos] == '$' || ((text[pos] == '0' && pos + 1 < text.size() &&
                                                  (text[pos + 1] == 'x' || text[pos + 1] == 'X'))))) {
    // Hexadecimal is a 32-bit two's-complement pattern: $FFFFFFFF is -1.
    pos += text[pos] == '$' ? 1 : 2;
    // A prefix without digits, "$" or "0x", is no number rather than 0.
    if (pos == text.size()) return std::nullopt;
    std::uint32_t bits = 0;
    for (; pos < text.size(); ++pos) {
      const int digit = HexDigit(text[pos]);
      // The top four bits must still be free before the shift. After eight significant digits,
      // such as $10000000, a ninth is refused, while leading zeros cost nothing.
      if (digit < 0 || bits > 0x0FFFFFFFu) return std::nullopt;
      bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    // Unsigned negation wraps without undefined behaviour: "-$1" becomes 0xFFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    return static_cast<int>(static_cast<std::int32_t>(bits));
  }

  if (pos == text.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (text[pos] - '0');
    // One more than INT32_MAX passes here so that -2147483648 can be read. Testing after every
    // digit also keeps the 64-bit sum from overflowing on long input.
    if (magnitude > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Only 2147483648 without a minus is still out of range at this point.
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace settings_detail

int SettingsFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  std::string text = ReadString(section, key, "");
  // "0x" turns into "$" only when more follows it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return settings_detail::ParseInteger(text).value_or(def);
}

// Any integer except 0 counts as true. A word such as "yes" is no integer and gives the default.
bool SettingsFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void SettingsFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace orvanta
