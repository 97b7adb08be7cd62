// Tag parsing: the display texts are well-formed UTF-16 and keep their fixed captions
// ("Station: ", "Genre: ", ...); a station name and a title have nothing left to
// trim; the NUL-terminated entry gives what the bounded one gives; the composed
// window texts hold their parts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "metadata/tag_parser.h"

using namespace orvanta;

namespace {

bool WellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

bool Trimmed(const std::u16string& text) {
  return text.empty() || (text.front() > u' ' && text.back() > u' ');
}

void CheckDisplay(const TagDisplay& d) {
  for (const auto* field : {&d.title, &d.stationName, &d.groupCaption, &d.widgetStation, &d.genreText,
                            &d.streamUrlText, &d.streamUrlHint}) {
    if (*field) FUZZ_CHECK(WellFormed(**field));
  }
  if (d.title) FUZZ_CHECK(Trimmed(*d.title));
  if (d.stationName) {
    FUZZ_CHECK(Trimmed(*d.stationName));
    FUZZ_CHECK(d.widgetStation && *d.widgetStation == u"Station: " + *d.stationName);
  }
  if (d.groupCaption) FUZZ_CHECK(StartsWith(*d.groupCaption, u"Station: "));
  if (d.genreText) FUZZ_CHECK(StartsWith(*d.genreText, u"Genre: "));
  FUZZ_CHECK(d.streamUrlText.has_value() == d.streamUrlHint.has_value());
  if (d.streamUrlText) {
    FUZZ_CHECK(StartsWith(*d.streamUrlText, u"Stream url: "));
    FUZZ_CHECK(d.streamUrlHint->substr(15) == d.streamUrlText->substr(12));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to the first 0xFF byte: the metadata block; the rest: NUL-separated header lines.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\xFF');
  const std::string_view meta = input.substr(0, cut);
  const std::string_view headers = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const TagDisplay bounded = ParseTags(meta, headers);
  CheckDisplay(bounded);
  FUZZ_CHECK(WellFormed(DecodeTagText(meta)));
  FUZZ_CHECK(DecodeTagText(meta).size() <= meta.size());

  // The C-string entry reads the same texts up to the NULs the engine puts there.
  const std::string metaText(meta.substr(0, meta.find('\0')));
  std::string headerText(headers);
  headerText.append(2, '\0');
  const TagDisplay terminated = ParseTags(metaText.c_str(), headerText.c_str());
  CheckDisplay(terminated);
  FUZZ_CHECK(terminated.title == ParseTags(std::optional<std::string_view>(metaText), std::nullopt).title);
  FUZZ_CHECK(terminated.stationName == bounded.stationName);
  FUZZ_CHECK(terminated.groupCaption == bounded.groupCaption);
  FUZZ_CHECK(terminated.genreText == bounded.genreText);
  FUZZ_CHECK(terminated.streamUrlText == bounded.streamUrlText);

  if (bounded.title) {
    const std::u16string nowPlaying = NowPlayingText(*bounded.title);
    FUZZ_CHECK(nowPlaying == u"Now playing: " + *bounded.title);
    const std::u16string hint = TrayHintText(u"Orvanta", nowPlaying, bounded.stationName.value_or(u""));
    FUZZ_CHECK(hint == u"Orvanta\r" + *bounded.title + u"\rStation: " + bounded.stationName.value_or(u""));
    FUZZ_CHECK(ApplicationTitleText(*bounded.title, u"Orvanta") == *bounded.title + u" (Orvanta)");
  }
  return 0;
}
