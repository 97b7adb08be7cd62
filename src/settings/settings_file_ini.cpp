/*
 * Edits INI text in memory without touching a file: bytes are decoded into one UTF-8 string,
 * queried or changed there, and encoded again in the form they came in. Scan is the single parser;
 * it walks the text line by line and reports each line's kind to a callback, and the lookups and
 * edits are built on it. Edits splice only the affected lines, so comments, blank lines and
 * unknown content survive unchanged. Names are compared by their folded form, while the spelling
 * in the text is kept.
 */
#include "settings/settings_file_ini.h"

#include <locale.h>
#include <wctype.h>

#include <unordered_set>

#include "platform/utf_text.h"
#include "settings/settings_file_checks.h"

namespace orvanta::ini {

namespace {

using settings_detail::IsBlank;
using settings_detail::Trim;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool IsAscii(std::string_view s) noexcept {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Unicode lower case from the C.UTF-8 locale (Cyrillic station names fold too), without
// touching the process's global locale. ASCII only if that locale is missing.
char32_t FoldChar(char32_t cp) noexcept {
  // Created once on first use and kept for the life of the process, so later calls only read it.
  static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (cp < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(cp)));
  if (utf8Locale == locale_t{}) return cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8Locale));
}

// Malformed bytes become the replacement character, so names that differ only in such bytes can
// fold alike.
std::string Fold(std::string_view s) {
  std::string folded;
  folded.reserve(s.size());
  if (IsAscii(s)) {
    for (char c : s) folded += AsciiLower(c);
    return folded;
  }
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char32_t cp = DecodeUtf8Char(s, pos);
    AppendUtf8(folded, cp == kInvalidUtf8 ? kReplacementChar : FoldChar(cp));
  }
  return folded;
}

// The ASCII path avoids building strings for the usual case and gives the same answer as comparing
// folds, since Fold lowers ASCII with the same function. As soon as one side is not ASCII, both
// are folded in full.
bool SameName(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
  }
  return Fold(a) == Fold(b);
}

// Removes one matching pair only: 'a' gives a, while a lone quote or a pair of different quotes
// stays as it is.
std::string_view Unquote(std::string_view value) noexcept {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

// Cuts well-formed UTF-8 to at most kMaxValueUnits UTF-16 code units, never inside a character.
std::string CapValue(std::string value) {
  if (value.size() <= kMaxValueUnits) return value;  // every code unit takes at least one byte
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < value.size()) {
    std::size_t next = pos;
    const char32_t cp = DecodeUtf8Char(value, next);
    // Characters from U+10000 up need a surrogate pair in UTF-16. If just one unit is left, such a
    // character is dropped whole, because pos has not moved past it yet.
    units += cp >= 0x10000 ? 2 : 1;
    if (units > kMaxValueUnits) break;
    pos = next;
  }
  value.resize(pos);
  return value;
}

}  // namespace

// The UTF-16 mark is dropped from the text and remembered in utf16_, so that ToFileBytes can put
// it back. Anything else is kept byte for byte, a UTF-8 mark included.
IniText IniText::FromFileBytes(std::string_view fileBytes) {
  IniText ini;
  if (fileBytes.size() >= 2 && fileBytes[0] == '\xFF' && fileBytes[1] == '\xFE') {
    ini.utf16_ = true;
    std::u16string units;
    units.reserve(fileBytes.size() / 2);
    for (std::size_t i = 2; i + 1 < fileBytes.size(); i += 2) {  // an odd last byte is no character
      // Low byte first: 0x16 0x04 gives 0x0416. Without the unsigned casts a byte from 0x80 up
      // would be sign-extended and overwrite the other half.
      units += static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                     (static_cast<unsigned char>(fileBytes[i + 1]) << 8));
    }
    ini.text_ = Utf16ToUtf8(units);
  } else {
    ini.text_.assign(fileBytes);
  }
  return ini;
}

std::string IniText::ToFileBytes() const {
  if (!utf16_) return text_;
  const std::u16string units = Utf8ToUtf16(text_);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The first break found decides for added lines, so they match the file's style; text without a
// break gets "\n".
std::string_view IniText::LineBreak() const {
  const std::size_t at = text_.find_first_of("\r\n");
  if (at == std::string::npos) return "\n";
  if (text_[at] == '\n') return "\n";
  return at + 1 < text_.size() && text_[at + 1] == '\n' ? "\r\n" : "\r";
}

namespace {
// Other covers blank lines, comments, entries ahead of the first section and whatever else cannot
// be parsed.
enum class Kind { Other, Section, Entry };
}

// The callback gets the line's offsets, its kind, whether the current section is the wanted one,
// and the entry. Name and value are views into text_, so a callback must not change text_. A
// section that occurs several times is reported as wanted each time.
template <typename Visit>
void IniText::Scan(std::string_view section, Visit&& visit) const {
  const std::string_view text(text_);
  const std::string_view wanted = Trim(section);
  // A UTF-8 byte-order mark written by an editor is a signature, not part of the first line.
  std::size_t pos = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
  bool inSection = false;
  bool inWanted = false;
  while (pos < text.size()) {
    Line line{pos, text.size(), text.size()};
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk != std::string_view::npos) {
      line.end = brk;
      // CR LF is one break, and a lone CR or LF is one too. Without a break, next equals end,
      // which Set uses to recognize an unfinished last line.
      line.next = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? brk + 2 : brk + 1;
    }
    pos = line.next;

    const std::string_view content = Content(line);
    if (content.find('\0') != std::string_view::npos) {  // binary garbage
      visit(line, Kind::Other, inWanted, Entry{});
      continue;
    }
    std::string_view stripped = content;
    while (!stripped.empty() && IsBlank(stripped.front())) stripped.remove_prefix(1);
    if (!stripped.empty() && stripped.front() == '[') {
      const std::size_t close = stripped.rfind(']');
      // The last "]" closes the name, and text after it is ignored. As the line starts with "[",
      // close is at least 1 and the length below cannot wrap.
      if (close != std::string_view::npos) {
        inSection = true;
        inWanted = SameName(Trim(stripped.substr(1, close - 1)), wanted);
        visit(line, Kind::Section, inWanted, Entry{});
        continue;
      }
    }
    const std::size_t eq = stripped.find('=');
    if (inSection && eq != std::string_view::npos && stripped.front() != ';') {
      // Splitting at the first "=" leaves later ones in the value: "url = a=b" gives "url" and
      // "a=b".
      const Entry entry{Trim(stripped.substr(0, eq)), Trim(stripped.substr(eq + 1))};
      if (!entry.name.empty()) {
        visit(line, Kind::Entry, inWanted, entry);
        continue;
      }
    }
    visit(line, Kind::Other, inWanted, Entry{});
  }
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  const std::string_view wanted = Trim(key);
  std::optional<std::string_view> found;
  Scan(section, [&](const Line&, Kind kind, bool inWanted, const Entry& entry) {
    // The first match wins, even across repeated sections; Set picks its line by the same rule, so
    // a written value is the one read back.
    if (!found && kind == Kind::Entry && inWanted && SameName(entry.name, wanted)) found = entry.value;
  });
  if (!found) return std::nullopt;
  // The order counts: CapValue expects well-formed UTF-8, so the bytes are repaired before the
  // length is cut.
  return CapValue(SanitizeUtf8(Unquote(*found)));
}

std::vector<std::string> IniText::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  Scan(section, [&](const Line&, Kind kind, bool inWanted, const Entry& entry) {
    // Duplicates are found by fold, so "Name" and "NAME" give one key in the spelling met first.
    if (kind == Kind::Entry && inWanted && seen.insert(Fold(entry.name)).second) {
      keys.push_back(SanitizeUtf8(entry.name));
    }
  });
  return keys;
}

bool IniText::HasEntries(std::string_view section) const {
  bool any = false;
  Scan(section, [&](const Line&, Kind kind, bool inWanted, const Entry&) {
    any = any || (kind == Kind::Entry && inWanted);
  });
  return any;
}

// Returns whether the text changed. An existing entry is rewritten in place; otherwise a new one
// goes behind the last entry of the section's first occurrence, or into a new section at the end.
bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view wanted = Trim(key);
  std::optional<Line> existing;
  std::string_view existingName;
  std::string_view existingValue;
  std::optional<Line> lastOfSection;  // the section line or its last entry, first occurrence only
  int occurrences = 0;
  bool inFirst = false;
  Scan(section, [&](const Line& line, Kind kind, bool inWanted, const Entry& entry) {
    if (kind == Kind::Section) {
      // The counter rises only on wanted section lines, so entries under a repeated section can be
      // updated but do not move the insertion point.
      inFirst = inWanted && ++occurrences == 1;
      if (inFirst) lastOfSection = line;
      return;
    }
    if (kind != Kind::Entry || !inWanted) return;
    if (inFirst) lastOfSection = line;
    if (!existing && SameName(entry.name, wanted)) {
      existing = line;
      existingName = entry.name;
      existingValue = entry.value;
    }
  });

  const std::string_view brk = LineBreak();
  std::string updated;
  if (existing) {
    // Compared with the stored text, quotes included: replacing "x" in quotes by a bare x is a
    // change.
    if (existingValue == value) return false;
    updated.reserve(text_.size() + value.size());
    updated.append(text_, 0, existing->begin);
    updated.append(existingName).append("=").append(value);  // the key keeps its spelling in the file
    updated.append(text_, existing->end);
  } else if (lastOfSection) {
    std::string entry = std::string(wanted) + "=" + std::string(value);
    updated.reserve(text_.size() + entry.size() + 2);
    updated.append(text_, 0, lastOfSection->next);
    if (lastOfSection->next == lastOfSection->end) {  // last line of the file, no line break yet
      updated.append(brk).append(entry);
    } else {
      updated.append(entry).append(brk);
    }
    updated.append(text_, lastOfSection->next);
  } else {
    updated = text_;
    // The old last line needs its break first, or the section name would be glued to it. In empty
    // text, section A with b=1 becomes "[A]", a break, "b=1", a break.
    if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r') updated.append(brk);
    updated.append("[").append(Trim(section)).append("]").append(brk);
    updated.append(wanted).append("=").append(value).append(brk);
  }
  // Replaced only now, because the names, values and offsets used above refer to the old text.
  text_ = std::move(updated);
  return true;
}

bool IniText::Remove(std::string_view section, std::string_view key) {
  const std::string_view wanted = Trim(key);
  // All matching lines go, not just the first; otherwise a later duplicate would come back as the
  // value.
  std::vector<Line> doomed;
  Scan(section, [&](const Line& line, Kind kind, bool inWanted, const Entry& entry) {
    if (kind == Kind::Entry && inWanted && SameName(entry.name, wanted)) doomed.push_back(line);
  });
  if (doomed.empty()) return false;
  std::string updated;
  updated.reserve(text_.size());
  std::size_t kept = 0;
  for (const Line& line : doomed) {
    // Copies the stretch between two removed lines, then continues at next, so each line
    // disappears together with its break.
    updated.append(text_, kept, line.begin - kept);
    kept = line.next;
  }
  updated.append(text_, kept);
  text_ = std::move(updated);
  return true;
}

// Blanks are not trimmed here, so a caller has to pass the name without them.
std::string FoldName(std::string_view name) {
  return Fold(name);
}

}  // namespace orvanta::ini
