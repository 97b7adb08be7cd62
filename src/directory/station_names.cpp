/*
 * Decides which station names and addresses can be stored, and repairs names that cannot. The
 * checks only answer yes or no; SafeStationName rewrites a name to meet them, and
 * UniqueStationName adds a number where a name is taken. IsHttpUrl relies on UrlHost, which reads
 * the address through Authority, so an address counts as http(s) exactly when a host can be taken
 * from it.
 */
#include "directory/station_names.h"

#include "platform/utf_text.h"

namespace orvanta::directory {
namespace {

bool HasLineBreakOrNul(std::string_view text) {
  // The length 3 is given because the literal would otherwise end at its NUL, which then would not
  // be searched for.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The part between "scheme://" and the path, or nothing when the URL is not http(s).
std::string_view Authority(std::string_view url) {
  std::size_t start = 0;
  if (StartsWithNoCase(url, "http://")) {
    start = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    start = 8;
  } else {
    return {};
  }
  const std::string_view rest = url.substr(start);
  return rest.substr(0, rest.find_first_of("/?#"));
}

std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    DecodeUtf8Char(text, pos);
    ++count;
  }
  return count;
}

}  // namespace

// Bytes are compared unsigned, since a signed char would make UTF-8 bytes from 0x80 up negative
// and trim them away. Text of blanks alone gives an empty string.
std::string TrimControls(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) < 33) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) < 33) --last;
  return std::string(text.substr(first, last - first));
}

bool IsStorableStationName(std::string_view name) {
  // A key ends at its first "=", a line break ends the entry, "[" opens a section, ";" a
  // comment, and quotes around it are taken off when it is read back.
  if (name.empty() || name.find('=') != std::string_view::npos || HasLineBreakOrNul(name)) return false;
  // Keys are read back as well-formed UTF-8.
  if (!IsValidUtf8(name)) return false;
  if (name.front() == '[' || name.front() == ';') return false;
  return !IsQuote(name.front()) && !IsQuote(name.back());
}

bool IsStorableStationUrl(std::string_view url) {
  if (HasLineBreakOrNul(url)) return false;
  // Only a matching pair around the whole value is refused; a quote at one end only, or a lone
  // quote character, passes.
  return !(url.size() >= 2 && IsQuote(url.front()) && url.back() == url.front());
}

bool FitsStoredUrlLength(std::string_view url) {
  // Counts code points, not bytes: 2047 two-byte characters fit although they take 4094 bytes.
  return CodePoints(url) <= kMaxStoredUrlChars;
}

std::string SafeStationName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t cp = DecodeUtf8Char(name, pos);
    if (cp == kInvalidUtf8 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 ||
        cp == 0x2029) {
      text += ' ';
    } else if (cp == '=') {
      text += '-';
    } else {
      AppendUtf8(text, cp);
    }
  }
  text = TrimControls(text);
  if (text.empty()) return text;
  if (text.front() == '[') {
    // A bracket pair stays a pair: "[HD] Jazz" becomes "(HD) Jazz".
    text.front() = '(';
    int depth = 0;
    // For "[A [B] C] D" the inner pair moves depth to 1 and back to 0, so the "]" after C is the
    // one changed, giving "(A [B] C) D". Without a partner only the first bracket changes.
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '[') {
        ++depth;
      } else if (text[i] == ']' && depth-- == 0) {
        text[i] = ')';
        break;
      }
    }
  }
  if (text.front() == ';') text.front() = ':';
  // Typographic quotes keep the look of the name; plain ones would be taken off on reading.
  if (text.front() == '"') text.replace(0, 1, "\u201C");
  if (text.front() == '\'') text.replace(0, 1, "\u2018");
  if (text.back() == '"') text.replace(text.size() - 1, 1, "\u201D");
  if (text.back() == '\'') text.replace(text.size() - 1, 1, "\u2019");
  return text;
}

std::string UniqueStationName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  for (int n = 2;; ++n) {
    std::string candidate = name + " (" + std::to_string(n) + ")";
    if (!taken(candidate)) return candidate;
  }
}

bool IsHttpUrl(std::string_view url) {
  return !UrlHost(url).empty();
}

std::string UrlHost(std::string_view url) {
  // User info goes first because it may hold ":" itself, and brackets are handled before the port
  // is cut because an IPv6 host contains colons: "me:x@[::1]:80" gives "::1".
  std::string_view authority = Authority(url);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return {};
    return std::string(authority.substr(1, close - 1));
  }
  authority = authority.substr(0, authority.find(':'));
  // A blank or control character makes the host empty, so IsHttpUrl refuses the address.
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= ' ') return {};
  }
  std::string host(authority);
  for (char& c : host) c = AsciiLower(c);
  return host;
}

}  // namespace orvanta::directory
