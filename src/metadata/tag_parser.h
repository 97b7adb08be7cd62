#pragma once
// Turns the stream's tag texts into the texts the metadata display shows. Pure code:
// the poller (ui) feeds it what the engine returns and writes the results into widgets.
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// What one poll found. An absent field means "leave that display text as it is".
struct TagDisplay {
  std::optional<std::u16string> title;          // the current title alone
  std::optional<std::u16string> stationName;    // trimmed "icy-name:" value
  std::optional<std::u16string> groupCaption;   // grpAbout: "Station: " + name, or with "[br Kbps] "
  std::optional<std::u16string> widgetStation;  // lblStationW: "Station: " + name (no bitrate)
  std::optional<std::u16string> genreText;      // lblGenre: "Genre: " + genre (not trimmed)
  std::optional<std::u16string> streamUrlText;  // lblStreamUrl: "Stream url: " + address (not trimmed)
  std::optional<std::u16string> streamUrlHint;  // lblStreamUrl hint: "Click to visit " + address
};

// Decodes 8-bit tag text: UTF-8 when it is valid UTF-8, otherwise Windows-1252.
std::u16string DecodeTagText(std::string_view bytes);

// The StreamTitle text of a metadata block ("StreamTitle='...';", also with "..." or no
// quotes), decoded as above and trimmed; nullopt when the block holds no StreamTitle.
std::optional<std::u16string> StreamTitleOf(std::string_view meta);

// `meta`: the BASS_TAG_META text or null. `headers`: the BASS_TAG_ICY (or else BASS_TAG_HTTP)
// text, NUL-separated lines closed by an empty one, or null.
TagDisplay ParseTags(const char* meta, const char* headers);
// The same on bounded texts: `headers` holds NUL-separated lines; reading stops at an empty
// line or at the end of the view, so nothing outside the views is ever touched.
TagDisplay ParseTags(std::optional<std::string_view> meta, std::optional<std::string_view> headers);

// Composed texts that also depend on the window's state.
std::u16string NowPlayingText(std::u16string_view title);  // "Now playing: " + title
std::u16string ApplicationTitleText(std::u16string_view title, std::u16string_view mainCaption);
// mainCaption CR (text of lblInfo from its 14th character) CR "Station: " + name
std::u16string TrayHintText(std::u16string_view mainCaption, std::u16string_view lblInfoText,
                            std::u16string_view stationName);

}  // namespace orvanta
