/*
 * Reads playlist text into station entries, writes stations back as playlist text, and works out
 * what an import adds. FormatFromFileName or SniffFormat gives the format that ParsePlaylist
 * takes; it converts the content to UTF-8 once and passes it to one of three parsers, whose
 * entries go through AddEntry or Refuse. PlanImport then checks that result against the existing
 * stations, dropping repeated addresses and renaming where names clash. No state is kept between
 * calls.
 */
#include "directory/playlist_files.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/utf_text.h"

namespace orvanta::directory {
namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && AsciiLowerCopy(text.substr(text.size() - suffix.size())) == suffix;
}

// UTF-8 without a byte-order mark; text that is not UTF-8 is read as Latin-1, as older
// players wrote plain .m3u files.
std::string ToUtf8(std::string_view content) {
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  if (IsValidUtf8(content)) return std::string(content);
  std::string out;
  // Latin-1 codes from 0x80 up take two bytes in UTF-8 (0xE9 becomes 0xC3 0xA9), so twice the size
  // is the most this needs.
  out.reserve(content.size() * 2);
  for (char c : content) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// The views point into `text`, which must outlive them. CR and LF each end a line, so CR LF gives
// an extra empty line, which the parsers skip.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// One line of text for a playlist line: line breaks would split the entry.
std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return out;
}

// Raises the count and adds the list item together, which keeps `refused` equal to the size of
// refusedEntries.
void Refuse(ParsedPlaylist& result, const std::string& name, const std::string& url, const char* reason) {
  ++result.refused;
  const std::string shown = TrimControls(name);
  result.refusedEntries.push_back({shown.empty() ? url : shown, reason});
}

void AddEntry(ParsedPlaylist& result, std::string name, std::string_view url) {
  const std::string trimmed = TrimControls(url);
  if (trimmed.empty() || !IsHttpUrl(trimmed)) {
    Refuse(result, name, trimmed, trimmed.empty() ? "no address" : "not http(s)");
    return;
  }
  result.stations.push_back({TrimControls(name), trimmed});
}

// ---- M3U ----

// The title of "#EXTINF:<duration> <attributes>,<title>": after the first comma outside
// quoted attribute values.
std::string ExtinfTitle(std::string_view line) {
  bool quoted = false;
  // Index 8 is the first character after "#EXTINF:". In #EXTINF:-1 group="News, Talk",Radio One
  // the comma after News lies between quotes and is passed over, so the title is Radio One.
  for (std::size_t i = 8; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ',' && !quoted) return TrimControls(line.substr(i + 1));
  }
  return {};
}

ParsedPlaylist ParseM3u(std::string_view text) {
  ParsedPlaylist result;
  std::string title;
  for (std::string_view raw : Lines(text)) {
    const std::string line = TrimControls(raw);
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (AsciiLowerCopy(std::string_view(line).substr(0, 8)) == "#extinf:") title = ExtinfTitle(line);
      continue;
    }
    AddEntry(result, title, line);
    // Cleared even after a refused entry, so that an address without its own #EXTINF line does not
    // inherit this title.
    title.clear();
  }
  return result;
}

// ---- PLS ----

ParsedPlaylist ParsePls(std::string_view text) {
  struct Slot {
    std::string file;
    std::string title;
    bool hasFile = false;
  };
  std::map<long long, Slot> slots;  // by entry number, so the file's numbering sets the order
  for (std::string_view raw : Lines(text)) {
    const std::string line = TrimControls(raw);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = AsciiLowerCopy(TrimControls(std::string_view(line).substr(0, eq)));
    const std::string value = TrimControls(std::string_view(line).substr(eq + 1));
    std::size_t prefix = 0;
    if (key.starts_with("file")) {
      prefix = 4;
    } else if (key.starts_with("title")) {
      prefix = 5;
    } else {
      continue;
    }
    long long number = 0;
    const char* first = key.data() + prefix;
    const char* last = key.data() + key.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // The whole rest of the key must be a number that fits: "file", "file1x" and an overflowing
    // number are skipped without counting as refused.
    if (ec != std::errc{} || end != last || first == last) continue;
    // File and Title lines meet in the slot of their number, in either order; a repeated key
    // overwrites the earlier value. File10 sorts after File2.
    Slot& slot = slots[number];
    if (prefix == 4) {
      slot.file = value;
      slot.hasFile = true;
    } else {
      slot.title = value;
    }
  }
  ParsedPlaylist result;
  for (auto& [number, slot] : slots) {
    // Reached when only a title carried this number. hasFile tells that apart from an empty
    // "File3=", which AddEntry refuses itself.
    if (!slot.hasFile) {
      Refuse(result, slot.title.empty() ? "File" + std::to_string(number) : slot.title, {}, "no address");
      continue;
    }
    AddEntry(result, slot.title, slot.file);
  }
  return result;
}

// ---- XSPF ----

// Replaces the five named entities and numeric character references.
std::string DecodeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass from left to right that does not read its own output again, so "&amp;lt;" gives
  // "&lt;" and not "<".
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 9) == "<![CDATA[") {
      const std::size_t end = text.find("]]>", i + 9);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      out.append(text.substr(i + 9, stop - i - 9));
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const std::size_t semi = text.find(';', i);
    // A stray "&", common in addresses, stays as text: with no ";" within the next 12 characters,
    // only the "&" is copied and scanning goes on behind it.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    static const std::map<std::string_view, char> named{
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    if (const auto it = named.find(name); it != named.end()) {
      out += it->second;
    } else if (name.size() > 1 && name.front() == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long cp = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // For "&#xE9;" the digits "E9" give 233 in base 16. Zero, surrogates, values above 0x10FFFF
      // and digits that do not parse completely leave the reference as written.
      if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty() || cp == 0 ||
          cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out.append(text.substr(i, semi - i + 1));
      } else {
        AppendUtf8(out, static_cast<char32_t>(cp));
      }
    } else {
      out.append(text.substr(i, semi - i + 1));
    }
    i = semi + 1;
  }
  return out;
}

// The element name of a tag's inside ("track", "/track", "xspf:title attr=..."), lower case,
// without a namespace prefix; a leading "/" is kept.
std::string TagName(std::string_view inside) {
  const bool closing = !inside.empty() && inside.front() == '/';
  if (closing) inside.remove_prefix(1);
  // Cutting before the prefix search keeps a colon in an attribute such as xmlns:x from being
  // taken for a namespace prefix.
  inside = inside.substr(0, inside.find_first_of(" \t\r\n/"));
  if (const std::size_t colon = inside.find(':'); colon != std::string_view::npos)
    inside.remove_prefix(colon + 1);
  return (closing ? "/" : "") + AsciiLowerCopy(inside);
}

// Walks from tag to tag without building a tree. Location and title are gathered raw, in any
// order, and handed over only at the closing track tag, so a track cut off by the end of the text
// yields nothing.
ParsedPlaylist ParseXspf(std::string_view text) {
  ParsedPlaylist result;
  bool inTrack = false;
  bool hasLocation = false;
  std::string location;
  std::string title;
  std::string* capture = nullptr;  // the field whose text runs up to the next tag
  int depth = 0;                   // of elements inside the track, to skip nested extensions
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      const std::size_t next = text.find('<', i);
      const std::size_t stop = next == std::string_view::npos ? text.size() : next;
      if (capture != nullptr) capture->append(text.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (text.substr(i, 4) == "<!--") {
      const std::size_t end = text.find("-->", i + 4);
      i = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (text.substr(i, 9) == "<![CDATA[") {
      const std::size_t end = text.find("]]>", i + 9);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end + 3;
      // The markers stay in the captured text, because DecodeXmlText needs them to tell literal
      // content from text with entities.
      if (capture != nullptr) capture->append(text.substr(i, stop - i));  // decoded below
      i = stop;
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(i + 1, close - i - 1);
    i = close + 1;
    if (inside.empty() || inside.front() == '?' || inside.front() == '!') continue;
    const bool selfClosing = inside.back() == '/';
    const std::string name = TagName(inside);
    if (name == "track" && !selfClosing) {
      inTrack = true;
      hasLocation = false;
      location.clear();
      title.clear();
      depth = 0;
    } else if (name == "/track" && inTrack) {
      inTrack = false;
      capture = nullptr;
      if (hasLocation) {
        AddEntry(result, DecodeXmlText(title), DecodeXmlText(location));
      } else {
        Refuse(result, DecodeXmlText(title), {}, "no address");
      }
    } else if (inTrack) {
      if (name.front() == '/') {
        capture = nullptr;
        --depth;
      } else if (!selfClosing) {
        // Depth becomes 1 for a direct child of the track. A title inside an extension element
        // opens at depth 2 and is ignored; closing tags bring the count back down.
        ++depth;
        // Only the track's own fields; the first location is the one to play.
        if (depth == 1 && name == "location" && !hasLocation) {
          // Set at the tag, not by its text: an empty first location still counts and ends as "no
          // address", whereas an empty first title lets a later one be taken.
          hasLocation = true;
          capture = &location;
        } else if (depth == 1 && name == "title" && title.empty()) {
          capture = &title;
        } else {
          capture = nullptr;
        }
      }
    }
  }
  return result;
}

std::string TrimmedOneLine(const std::string& text) {
  return TrimControls(OneLine(text));
}

}  // namespace

PlaylistFormat FormatFromFileName(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".m3u") || EndsWithNoCase(fileName, ".m3u8")) return PlaylistFormat::M3u;
  if (EndsWithNoCase(fileName, ".pls")) return PlaylistFormat::Pls;
  if (EndsWithNoCase(fileName, ".xspf")) return PlaylistFormat::Xspf;
  return PlaylistFormat::Unknown;
}

PlaylistFormat SniffFormat(std::string_view content) {
  // TrimControls would leave the byte-order mark in place, as its bytes lie above 32, and no start
  // below would match.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  const std::string start = AsciiLowerCopy(TrimControls(content.substr(0, 512)));
  if (start.starts_with("[playlist]")) return PlaylistFormat::Pls;
  if (start.starts_with("<?xml") || start.starts_with("<playlist")) return PlaylistFormat::Xspf;
  if (start.starts_with("#extm3u") || start.starts_with("http://") || start.starts_with("https://"))
    return PlaylistFormat::M3u;
  return PlaylistFormat::Unknown;
}

ParsedPlaylist ParsePlaylist(std::string_view content, PlaylistFormat format) {
  const std::string text = ToUtf8(content);
  switch (format) {
    case PlaylistFormat::M3u:
      return ParseM3u(text);
    case PlaylistFormat::Pls:
      return ParsePls(text);
    case PlaylistFormat::Xspf:
      return ParseXspf(text);
    case PlaylistFormat::Unknown:
      break;
  }
  return {};
}

std::string WriteM3u8(const std::vector<StationEntry>& stations) {
  std::string out = "#EXTM3U\n";
  for (const StationEntry& s : stations) {
    // Commas in the name survive a later read, because ExtinfTitle starts the title after the
    // first one.
    out += "#EXTINF:-1," + TrimmedOneLine(s.name) + "\n";
    out += TrimmedOneLine(s.url) + "\n";
  }
  return out;
}

std::string WritePls(const std::vector<StationEntry>& stations) {
  std::string out = "[playlist]\n";
  std::size_t n = 0;
  for (const StationEntry& s : stations) {
    const std::string number = std::to_string(++n);
    out += "File" + number + "=" + TrimmedOneLine(s.url) + "\n";
    out += "Title" + number + "=" + TrimmedOneLine(s.name) + "\n";
    out += "Length" + number + "=-1\n";
  }
  out += "NumberOfEntries=" + std::to_string(n) + "\nVersion=2\n";
  return out;
}

ImportPlan PlanImport(const ParsedPlaylist& incoming, const std::vector<StationEntry>& existing,
                      const NameFold& fold) {
  const NameFold folder = fold ? fold : NameFold([](const std::string& s) { return AsciiLowerCopy(s); });
  ImportPlan plan;
  plan.refused = incoming.refused;
  plan.refusedEntries = incoming.refusedEntries;
  std::set<std::string> urls;
  std::set<std::string> names;
  for (const StationEntry& s : existing) {
    urls.insert(s.url);
    names.insert(folder(s.name));
  }
  for (const StationEntry& s : incoming.stations) {
    const std::string url = TrimControls(s.url);
    // Parsed addresses are already http(s), but may still be too long or, from XSPF, hold a line
    // break in the middle. The reason given is the first that applies, in the order not http(s),
    // too long, unreadable.
    if (!IsHttpUrl(url) || !IsStorableStationUrl(url) || !FitsStoredUrlLength(url)) {
      ++plan.refused;
      const char* reason = !IsHttpUrl(url) ? "not http(s)" : !FitsStoredUrlLength(url) ? "too long" : "unreadable";
      const std::string shown = TrimControls(s.name);
      plan.refusedEntries.push_back({shown.empty() ? url : shown, reason});
      continue;
    }
    // The insert both tests and records, so a second copy within the same import also counts as
    // already there.
    if (!urls.insert(url).second) {
      ++plan.alreadyThere;
      continue;
    }
    std::string name = SafeStationName(s.name);
    // A host made up only of characters that turn into blanks, such as 0x7F, leaves nothing
    // either, hence the fixed name after it.
    if (name.empty()) name = SafeStationName(UrlHost(url));
    if (name.empty()) name = "Station";
    name = UniqueStationName(
        name, [&](const std::string& candidate) { return names.count(folder(candidate)) > 0; });
    // Recording the folded name lets later entries see it: with "JAZZ" listed, two incoming "Jazz"
    // stations become "Jazz (2)" and "Jazz (3)".
    names.insert(folder(name));
    plan.toAdd.push_back({name, url});
  }
  return plan;
}

}  // namespace orvanta::directory
