#include "metadata/tag_parser.h"

#include <cstring>

#include "platform/utf_text.h"

namespace orvanta {

namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Drops every character of code 32 or less at both ends.
std::u16string_view Trim(std::u16string_view s) noexcept {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// Header names are case-insensitive (HTTP); `key` is lower-case ASCII.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view key) noexcept {
  if (s.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != key[i]) return false;
  }
  return true;
}

// The text of StreamTitle: between the opening quote and the quote that is followed by ";"
// (or else the last quote), so a title holding ";" or "'" comes out whole, and other fields
// may stand before it.
std::optional<std::u16string> TitleIn(std::u16string_view m) {
  constexpr std::u16string_view kKey = u"StreamTitle=";
  const std::size_t at = m.find(kKey);
  if (at == std::u16string_view::npos) return std::nullopt;
  std::size_t start = at + kKey.size();
  std::size_t end = m.size();
  if (start < m.size() && (m[start] == u'\'' || m[start] == u'"')) {
    const char16_t quote = m[start++];
    const char16_t closing[] = {quote, u';'};
    const std::size_t close = m.find(std::u16string_view(closing, 2), start);
    if (close != std::u16string_view::npos) {
      end = close;
    } else if (const std::size_t last = m.rfind(quote); last != std::u16string_view::npos && last >= start) {
      end = last;
    }
  } else if (const std::size_t semicolon = m.find(u';', start); semicolon != std::u16string_view::npos) {
    end = semicolon;  // an unquoted value runs to the next field
  }
  return std::u16string(Trim(m.substr(start, end - start)));
}

}  // namespace

std::u16string DecodeTagText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
  std::u16string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return text;
}

std::optional<std::u16string> StreamTitleOf(std::string_view meta) {
  return TitleIn(DecodeTagText(meta));
}

TagDisplay ParseTags(std::optional<std::string_view> meta, std::optional<std::string_view> headers) {
  TagDisplay out;
  if (meta) out.title = StreamTitleOf(*meta);

  // The header lines are read on every poll, whatever the metadata held.
  if (!headers) return out;
  std::optional<std::u16string> name;
  std::optional<std::u16string> bitrate;
  std::string_view rest = *headers;
  while (!rest.empty()) {
    const std::size_t nul = rest.find('\0');
    const std::string_view raw = rest.substr(0, nul);
    if (raw.empty()) break;
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);

    const std::u16string line = DecodeTagText(raw);
    const std::u16string_view view(line);
    if (StartsWithNoCase(view, u"icy-name:")) {
      name = std::u16string(Trim(view.substr(9)));
    } else if (StartsWithNoCase(view, u"icy-br:")) {
      bitrate = std::u16string(Trim(view.substr(7)));
    } else if (StartsWithNoCase(view, u"icy-genre:")) {
      out.genreText = u"Genre: " + std::u16string(view.substr(10));
    } else if (StartsWithNoCase(view, u"icy-url:")) {
      const std::u16string address(view.substr(8));
      out.streamUrlText = u"Stream url: " + address;
      out.streamUrlHint = u"Click to visit " + address;
    }
  }
  // The caption carries the bitrate whenever both lines came, in whichever order.
  if (bitrate) {
    out.groupCaption = u"Station: [" + *bitrate + u" Kbps] " + name.value_or(u"");
  } else if (name) {
    out.groupCaption = u"Station: " + *name;
  }
  if (name) {
    out.widgetStation = u"Station: " + *name;
    out.stationName = std::move(name);
  }
  return out;
}

TagDisplay ParseTags(const char* meta, const char* headers) {
  std::optional<std::string_view> metaView;
  if (meta != nullptr) metaView = std::string_view(meta);
  std::optional<std::string_view> headerView;
  if (headers != nullptr) {
    // The lines run up to the empty line that closes them.
    std::size_t length = 0;
    while (headers[length] != '\0') length += std::strlen(headers + length) + 1;
    headerView = std::string_view(headers, length);
  }
  return ParseTags(metaView, headerView);
}

std::u16string NowPlayingText(std::u16string_view title) {
  return u"Now playing: " + std::u16string(title);
}

std::u16string ApplicationTitleText(std::u16string_view title, std::u16string_view mainCaption) {
  return std::u16string(title) + u" (" + std::u16string(mainCaption) + u")";
}

std::u16string TrayHintText(std::u16string_view mainCaption, std::u16string_view lblInfoText,
                            std::u16string_view stationName) {
  constexpr std::size_t kTitleStart = 13;  // behind "Now playing: "
  std::u16string hint(mainCaption);
  hint += u'\r';
  if (lblInfoText.size() > kTitleStart) hint += lblInfoText.substr(kTitleStart);
  hint += u'\r';
  hint += u"Station: ";
  hint += stationName;
  return hint;
}

}  // namespace orvanta
