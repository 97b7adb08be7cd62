#include "engine/input/playlist.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace orvanta::engine {
namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trim(std::string_view s) {
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Lines(std::string_view body) {
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    const auto end = body.find_first_of("\r\n");
    lines.push_back(body.substr(0, end));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

bool IsHttpUrl(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

PlaylistGuess GuessPlaylist(std::string_view contentType, std::string_view url) {
  const std::string_view type = Trim(contentType.substr(0, contentType.find(';')));
  for (std::string_view listType :
       {"audio/x-scpls", "application/pls+xml", "audio/scpls", "audio/mpegurl", "audio/x-mpegurl",
        "application/x-mpegurl", "application/vnd.apple.mpegurl"}) {
    if (StartsWithNoCase(type, listType) && type.size() == listType.size()) return PlaylistGuess::kPlaylist;
  }
  // Path without query or fragment.
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  for (std::string_view ext : {".pls", ".m3u", ".m3u8"}) {
    if (EndsWithNoCase(path, ext)) return PlaylistGuess::kPlaylist;
  }
  if (StartsWithNoCase(type, "audio/") || StartsWithNoCase(type, "application/ogg")) {
    return PlaylistGuess::kNotPlaylist;
  }
  return PlaylistGuess::kLookAtBody;
}

bool BodyLooksLikePlaylist(std::string_view firstBytes) {
  std::string_view text = firstBytes;
  if (StartsWithNoCase(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8 BOM
  text = Trim(text);
  return StartsWithNoCase(text, "[playlist]") || StartsWithNoCase(text, "#EXTM3U") || IsHttpUrl(text);
}

std::vector<std::string> ParsePlaylist(std::string_view body) {
  std::vector<std::string> entries;
  const auto lines = Lines(body);
  const bool pls = std::any_of(lines.begin(), lines.end(),
                               [](std::string_view l) { return StartsWithNoCase(Trim(l), "[playlist]"); });
  if (pls) {
    std::map<long, std::string> numbered;  // FileN may come in any order
    for (auto line : lines) {
      line = Trim(line);
      if (!StartsWithNoCase(line, "file")) continue;
      const auto eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      long number = 0;
      const auto digits = line.substr(4, eq - 4);
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      if (ec != std::errc() || ptr != digits.data() + digits.size()) continue;
      const auto value = Trim(line.substr(eq + 1));
      if (IsHttpUrl(value)) numbered.emplace(number, std::string(value));
    }
    for (auto& [number, url] : numbered) entries.push_back(std::move(url));
    return entries;
  }
  for (auto line : lines) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (IsHttpUrl(line)) entries.emplace_back(line);
  }
  return entries;
}

}  // namespace orvanta::engine
