#include "engine/input/hls_playlist.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/errors.h"
#include "engine/input/playlist.h"

namespace orvanta::engine {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// NAME=VALUE,NAME="quoted, value",... ; quotes removed.
std::map<std::string, std::string, std::less<>> Attributes(std::string_view list) {
  std::map<std::string, std::string, std::less<>> out;
  while (!list.empty()) {
    const auto eq = list.find('=');
    if (eq == std::string_view::npos) break;
    std::string name(Trim(list.substr(0, eq)));
    list.remove_prefix(eq + 1);
    std::string value;
    if (!list.empty() && list.front() == '"') {
      const auto close = list.find('"', 1);
      value =
          std::string(list.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      list.remove_prefix(close == std::string_view::npos ? list.size() : close + 1);
      const auto comma = list.find(',');
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    } else {
      const auto comma = list.find(',');
      value = std::string(Trim(list.substr(0, comma)));
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    out[std::move(name)] = std::move(value);
  }
  return out;
}

std::string Get(const std::map<std::string, std::string, std::less<>>& attrs, std::string_view name) {
  const auto it = attrs.find(name);
  return it == attrs.end() ? std::string() : it->second;
}

template <typename T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> Decimal(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.size() > 32) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || value < 0 || !(value < 1e9)) return std::nullopt;
  return value;
}

std::optional<std::array<std::uint8_t, 16>> HexIv(std::string_view text) {
  if (!StartsWithNoCase(text, "0x")) return std::nullopt;
  text.remove_prefix(2);
  if (text.size() > 32 || text.empty()) return std::nullopt;
  // Shorter values are numbers: pad on the left.
  std::string padded(32 - text.size(), '0');
  padded.append(text);
  std::array<std::uint8_t, 16> iv{};
  for (std::size_t i = 0; i < 16; ++i) {
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(padded.data() + 2 * i, padded.data() + 2 * i + 2, value, 16);
    if (ec != std::errc() || ptr != padded.data() + 2 * i + 2) return std::nullopt;
    iv[i] = static_cast<std::uint8_t>(value);
  }
  return iv;
}

bool AudioOnlyCodecs(std::string_view codecs) {
  if (Trim(codecs).empty()) return false;  // unknown: could be anything
  while (!codecs.empty()) {
    const auto comma = codecs.find(',');
    const auto codec = Trim(codecs.substr(0, comma));
    const bool audio = StartsWithNoCase(codec, "mp4a") || StartsWithNoCase(codec, "ac-3") ||
                       StartsWithNoCase(codec, "ec-3") || StartsWithNoCase(codec, "opus") ||
                       StartsWithNoCase(codec, "flac") || StartsWithNoCase(codec, "mp3") ||
                       StartsWithNoCase(codec, "vorbis") || StartsWithNoCase(codec, "alac");
    if (!audio) return false;
    codecs.remove_prefix(comma == std::string_view::npos ? codecs.size() : comma + 1);
  }
  return true;
}

// "scheme:" as RFC 3986 spells it.
bool HasScheme(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
  return std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

struct UrlFree {
  void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return {};
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  // A relative reference is resolved against the URL already set.
  if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

bool LooksLikeHls(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  text = Trim(text);
  if (!StartsWith(text, "#EXTM3U")) return false;
  return text.find("\n#EXT-X-") != std::string_view::npos || text.find("\r#EXT-X-") != std::string_view::npos;
}

bool LooksLikeHlsStart(std::string_view text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  return StartsWith(Trim(text), "#EXTM3U");
}

bool IsHlsContentType(std::string_view contentType) {
  const auto type = Trim(contentType.substr(0, contentType.find(';')));
  for (std::string_view t : {"application/vnd.apple.mpegurl", "application/x-mpegurl", "audio/mpegurl"}) {
    if (type.size() == t.size() && StartsWithNoCase(type, t)) return true;
  }
  return false;
}

HlsParseResult ParseHlsPlaylist(std::string_view text, const std::string& baseUrl) {
  HlsParseResult result;
  result.error = BASS_OK;
  HlsPlaylist& p = result.playlist;
  if (text.size() > kMaxHlsPlaylistBytes || !LooksLikeHls(text)) {
    result.error = BASS_ERROR_FILEFORM;
    return result;
  }
  const auto absolute = [&](std::string_view uri, std::string& out) {
    uri = Trim(uri);
    if (HasScheme(uri) && !IsHttpUrl(uri)) {
      result.error = BASS_ERROR_ILLPARAM;  // file:, data:, ... are never fetched
      return false;
    }
    out = ResolveUrl(baseUrl, std::string(uri));
    if (out.empty()) {
      result.error = BASS_ERROR_FILEFORM;
      return false;
    }
    if (!IsHttpUrl(out)) {
      result.error = BASS_ERROR_ILLPARAM;  // file:, data:, ... are never fetched
      return false;
    }
    return true;
  };

  std::uint64_t sequence = 0;
  bool sequenceSet = false;
  double duration = 0.0;
  bool haveInf = false;
  bool discontinuity = false;
  HlsKey key;
  std::optional<HlsMap> map;
  std::optional<HlsVariant> pendingVariant;
  std::size_t entries = 0;

  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() != '#') {
      if (++entries > kMaxHlsEntries) {
        result.error = BASS_ERROR_FILEFORM;
        return result;
      }
      if (pendingVariant) {
        if (!absolute(line, pendingVariant->uri)) return result;
        p.variants.push_back(std::move(*pendingVariant));
        pendingVariant.reset();
        continue;
      }
      if (!sequenceSet) {
        sequence = p.mediaSequence;
        sequenceSet = true;
      }
      HlsSegment segment;
      if (!absolute(line, segment.uri)) return result;
      segment.duration = haveInf ? duration : p.targetDuration;
      segment.sequence = sequence++;
      segment.discontinuity = discontinuity;
      segment.key = key;
      segment.map = map;
      p.segments.push_back(std::move(segment));
      haveInf = false;
      discontinuity = false;
      continue;
    }
    const auto colon = line.find(':');
    const std::string_view tag = line.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (tag == "#EXT-X-STREAM-INF") {
      p.master = true;
      const auto attrs = Attributes(value);
      HlsVariant v;
      v.bandwidth = Number<std::int64_t>(Get(attrs, "BANDWIDTH")).value_or(0);
      v.codecs = Get(attrs, "CODECS");
      v.audioGroup = Get(attrs, "AUDIO");
      v.audioOnly = AudioOnlyCodecs(v.codecs);
      pendingVariant = std::move(v);
    } else if (tag == "#EXT-X-MEDIA") {
      p.master = true;
      if (++entries > kMaxHlsEntries) {
        result.error = BASS_ERROR_FILEFORM;
        return result;
      }
      const auto attrs = Attributes(value);
      HlsRendition r;
      r.type = Get(attrs, "TYPE");
      r.groupId = Get(attrs, "GROUP-ID");
      r.name = Get(attrs, "NAME");
      r.isDefault = Get(attrs, "DEFAULT") == "YES";
      if (const auto uri = Get(attrs, "URI"); !uri.empty() && !absolute(uri, r.uri)) return result;
      p.renditions.push_back(std::move(r));
    } else if (tag == "#EXT-X-TARGETDURATION") {
      const double target = Decimal(value).value_or(0.0);
      p.targetDuration = target > 0 ? std::clamp(target, kMinHlsTargetSeconds, kMaxHlsTargetSeconds) : 0.0;
    } else if (tag == "#EXT-X-MEDIA-SEQUENCE") {
      p.mediaSequence = Number<std::uint64_t>(Trim(value)).value_or(0);
    } else if (tag == "#EXTINF") {
      const auto inf = Decimal(value.substr(0, value.find(',')));
      duration = std::min(inf.value_or(0.0), kMaxHlsSegmentSeconds);
      haveInf = inf.has_value();
    } else if (tag == "#EXT-X-DISCONTINUITY") {
      discontinuity = true;
    } else if (tag == "#EXT-X-ENDLIST") {
      p.endList = true;
    } else if (tag == "#EXT-X-KEY") {
      const auto attrs = Attributes(value);
      key = HlsKey{};
      key.methodName = Get(attrs, "METHOD");
      if (key.methodName == "NONE") {
        key.method = HlsKey::Method::kNone;
      } else {
        key.method = key.methodName == "AES-128" ? HlsKey::Method::kAes128 : HlsKey::Method::kOther;
        if (const auto uri = Get(attrs, "URI"); !uri.empty() && !absolute(uri, key.uri)) return result;
        if (const auto iv = Get(attrs, "IV"); !iv.empty()) {
          key.iv = HexIv(iv);
          if (!key.iv) {
            result.error = BASS_ERROR_FILEFORM;
            return result;
          }
        }
      }
    } else if (tag == "#EXT-X-MAP") {
      const auto attrs = Attributes(value);
      HlsMap m;
      if (!absolute(Get(attrs, "URI"), m.uri)) return result;
      map = std::move(m);
    } else if (tag == "#EXT-X-SESSION-DATA") {
      const auto attrs = Attributes(value);
      if (Get(attrs, "DATA-ID") == "com.apple.hls.title" && !Get(attrs, "VALUE").empty()) {
        p.name = Get(attrs, "VALUE");
      }
    } else if (tag == "#PLAYLIST" && p.name.empty()) {
      p.name = std::string(Trim(value));
    }
  }
  if (p.master && p.variants.empty() &&
      std::none_of(p.renditions.begin(), p.renditions.end(), [](const auto& r) { return !r.uri.empty(); })) {
    result.error = BASS_ERROR_FILEFORM;
  }
  if (!p.master && p.segments.empty() && p.endList) result.error = BASS_ERROR_FILEFORM;
  return result;
}

const HlsVariant* ChooseHlsVariant(const HlsPlaylist& master, std::int64_t maxBandwidth) {
  const bool anyAudioOnly =
      std::any_of(master.variants.begin(), master.variants.end(), [](const auto& v) { return v.audioOnly; });
  const HlsVariant* best = nullptr;
  const HlsVariant* lowest = nullptr;
  for (const auto& v : master.variants) {
    if (anyAudioOnly && !v.audioOnly) continue;
    if (lowest == nullptr || v.bandwidth < lowest->bandwidth) lowest = &v;
    if (v.bandwidth <= maxBandwidth && (best == nullptr || v.bandwidth > best->bandwidth)) best = &v;
  }
  return best != nullptr ? best : lowest;
}

std::string HlsMediaUri(const HlsPlaylist& master, const HlsVariant& variant) {
  if (!variant.audioGroup.empty()) {
    const HlsRendition* chosen = nullptr;
    for (const auto& r : master.renditions) {
      if (r.type != "AUDIO" || r.groupId != variant.audioGroup || r.uri.empty()) continue;
      if (chosen == nullptr || (r.isDefault && !chosen->isDefault)) chosen = &r;
    }
    if (chosen != nullptr) return chosen->uri;
  }
  return variant.uri;
}

}  // namespace orvanta::engine
