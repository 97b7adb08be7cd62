#pragma once
// The INI text behind SettingsFile on systems without a private-profile service.
//
// Reading rules: a section starts at a line "[name]" (blanks around it allowed); an entry is
// a line "key=value" inside a section; names compare without regard to letter case; blanks
// around names and values are dropped, then one pair of matching quotes around the value;
// a value is cut to 2047 UTF-16 code units. Sections that appear twice count as one, and
// the first entry of a key wins. Lines that are neither (no "=", ";" comments, anything
// holding a NUL, text before the first section) are no entries but survive every rewrite
// unchanged, as does every line a write does not touch.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::ini {

// The longest value a read gives back, in UTF-16 code units (what a 2048-character buffer holds).
inline constexpr std::size_t kMaxValueUnits = 2047;

// The form in which names compare (SettingsFile::FoldName).
std::string FoldName(std::string_view name);

class IniText {
 public:
  // `fileBytes`: the whole file. UTF-16 LE when it begins with FF FE, else UTF-8.
  static IniText FromFileBytes(std::string_view fileBytes);
  // The file's bytes in the file's own encoding (BOM included for UTF-16).
  std::string ToFileBytes() const;

  bool IsUtf16() const noexcept { return utf16_; }

  // All texts are UTF-8.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Key names of the section in file order, each once (in its first spelling).
  std::vector<std::string> Keys(std::string_view section) const;
  bool HasEntries(std::string_view section) const;

  // Changes the first entry of the key in place, or appends it to the section, or appends
  // the section with it at the end. Returns false when the text is already so.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every entry of the key in the section. Returns false when there was none.
  bool Remove(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::size_t begin;  // content, without the line break
    std::size_t end;
    std::size_t next;  // start of the following line
  };
  struct Entry {
    std::string_view name;   // trimmed
    std::string_view value;  // trimmed, quotes still on
  };

  // Calls visit(line, sectionMatches, entry) for every line; entry is set for entry lines.
  template <typename Visit>
  void Scan(std::string_view section, Visit&& visit) const;
  std::string_view Content(const Line& line) const {
    return std::string_view(text_).substr(line.begin, line.end - line.begin);
  }
  std::string_view LineBreak() const;

  std::string text_;  // UTF-8 (converted from UTF-16 for such files; raw bytes otherwise)
  bool utf16_ = false;
};

}  // namespace orvanta::ini
