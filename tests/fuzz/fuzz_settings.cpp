// Settings text (UTF-8 and UTF-16 LE files): reading any file never fails; a file
// written back and read again holds the same entries; and a key written the way
// SettingsFile writes it (checked, sanitised) reads back as written, in the file's
// own encoding, while every other key keeps its value.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/utf_text.h"
#include "settings/settings_file_checks.h"
#include "settings/settings_file_ini.h"

using namespace orvanta;
using orvanta::ini::IniText;

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// What a reader gives back for a value written as `value`: blanks around it dropped,
// then one pair of matching quotes.
std::string Expected(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Layout: section \x01 key \x01 value \x01 file bytes. A file starting with FF FE is UTF-16.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::string_view rest = input;
  for (int i = 0; i < 3; ++i) {
    const std::size_t sep = rest.find('\x01');
    if (sep == std::string_view::npos) break;
    parts.push_back(rest.substr(0, sep));
    rest.remove_prefix(sep + 1);
  }
  const std::string_view fileBytes = parts.size() == 3 ? rest : input;

  const IniText read = IniText::FromFileBytes(fileBytes);
  const std::string written = read.ToFileBytes();
  const IniText reread = IniText::FromFileBytes(written);
  FUZZ_CHECK(reread.IsUtf16() == read.IsUtf16());
  FUZZ_CHECK(reread.ToFileBytes() == written);
  if (parts.size() != 3) return 0;

  const std::string_view section = parts[0];
  const std::string_view key = parts[1];
  const std::string_view value = parts[2].substr(0, 1000);  // well below the 2047-unit read limit
  try {
    settings_detail::CheckStorable(section, key, value);
  } catch (const std::invalid_argument&) {
    return 0;  // SettingsFile refuses it before touching the file
  }
  const std::string cleanSection = SanitizeUtf8(section);
  const std::string cleanKey = SanitizeUtf8(key);
  const std::string cleanValue = SanitizeUtf8(value);

  // The section's other keys and their values before the write.
  IniText edited = read;
  const std::vector<std::string> keysBefore = edited.Keys(cleanSection);
  std::vector<std::pair<std::string, std::optional<std::string>>> others;
  for (const auto& k : keysBefore) others.emplace_back(k, edited.Value(cleanSection, k));

  edited.Set(cleanSection, cleanKey, cleanValue);
  const IniText stored = IniText::FromFileBytes(edited.ToFileBytes());
  FUZZ_CHECK(stored.IsUtf16() == read.IsUtf16());
  const auto got = stored.Value(cleanSection, cleanKey);
  FUZZ_CHECK(got.has_value());
  FUZZ_CHECK(*got == Expected(cleanValue));
  FUZZ_CHECK(stored.HasEntries(cleanSection));
  for (const auto& [k, v] : others) {
    if (stored.Value(cleanSection, k) != v) {
      // Only the written key (in any spelling that names it) may change.
      FUZZ_CHECK(stored.Value(cleanSection, k) == stored.Value(cleanSection, cleanKey));
    }
  }
  return 0;
}
