// The FFmpeg this build links holds every part scripts/ffmpeg-components.sh lists, and that
// list holds every part the engine names (the content-type table's demuxers, the recorder's
// encoder and muxer). A trimmed FFmpeg that lost a part fails here by name, not later as a
// station that will not play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_type.h"
#include "engine/encoder/ogg_opus_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvanta::engine {
namespace {

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> out;
  std::stringstream in{std::string(list)};
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out.empty() ? "(nothing)" : out;
}

// What the linked libraries contain, by configure's component names.
std::set<std::string> LinkedCodecs(bool encoders) {
  std::set<std::string> out;
  void* it = nullptr;
  while (const AVCodec* c = av_codec_iterate(&it)) {
    if (encoders ? av_codec_is_encoder(c) : av_codec_is_decoder(c)) out.insert(c->name);
  }
  return out;
}

std::set<std::string> LinkedDemuxers() {
  std::set<std::string> out;
  void* it = nullptr;
  // "mov,mp4,m4a,3gp,3g2,mj2": configure calls it by the first name, probing by any.
  while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
    for (const auto& name : Split(f->name)) out.insert(name);
  }
  return out;
}

std::set<std::string> LinkedMuxers() {
  std::set<std::string> out;
  void* it = nullptr;
  while (const AVOutputFormat* f = av_muxer_iterate(&it)) out.insert(f->name);
  return out;
}

// A parser has no name of its own: it is known by the codecs it splits. configure's
// "mpegaudio" parser is the one for MPEG audio layers 1-3.
std::set<std::string> LinkedParsers() {
  std::set<std::string> out;
  void* it = nullptr;
  while (const AVCodecParser* p = av_parser_iterate(&it)) {
    for (const int id : p->codec_ids) {
      if (id == AV_CODEC_ID_NONE) continue;
      if (const AVCodecDescriptor* d = avcodec_descriptor_get(static_cast<AVCodecID>(id))) out.insert(d->name);
      if (id == AV_CODEC_ID_MP3) out.insert("mpegaudio");
    }
  }
  return out;
}

TEST(FfmpegComponents, TheLinkedFfmpegHoldsEveryListedPart) {
  struct Kind {
    const char* kind;
    std::string_view listed;  // one line of scripts/ffmpeg-components.sh
    std::set<std::string> linked;
  };
  const std::vector<Kind> kinds = {
      {"decoder", ORVANTA_FFMPEG_DECODERS, LinkedCodecs(false)},
      {"demuxer", ORVANTA_FFMPEG_DEMUXERS, LinkedDemuxers()},
      {"parser", ORVANTA_FFMPEG_PARSERS, LinkedParsers()},
      {"muxer", ORVANTA_FFMPEG_MUXERS, LinkedMuxers()},
      {"encoder", ORVANTA_FFMPEG_ENCODERS, LinkedCodecs(true)},
  };
  for (const auto& k : kinds) {
    const auto listed = Split(k.listed);
    EXPECT_FALSE(listed.empty()) << "no " << k.kind << "s read from scripts/ffmpeg-components.sh";
    for (const auto& name : listed) {
      EXPECT_TRUE(k.linked.contains(name))
          << "the linked FFmpeg has no " << k.kind << " '" << name << "' (scripts/ffmpeg-components.sh lists it);"
          << " it has: " << Join(k.linked);
    }
  }
}

TEST(FfmpegComponents, EveryPartTheEngineNamesIsListedAndLinked) {
  const auto demuxers = Split(ORVANTA_FFMPEG_DEMUXERS);
  std::set<std::string> named;
  for (const auto& row : content_type_detail::kRows) named.insert(std::string(row.what.demuxer));
  ASSERT_FALSE(named.empty());
  for (const auto& name : named) {
    EXPECT_NE(std::find(demuxers.begin(), demuxers.end(), name), demuxers.end())
        << "content_type.h names the demuxer '" << name << "'; add it to scripts/ffmpeg-components.sh";
    EXPECT_NE(av_find_input_format(name.c_str()), nullptr) << "the linked FFmpeg cannot open '" << name << "'";
  }

  const auto encoders = Split(ORVANTA_FFMPEG_ENCODERS);
  const auto muxers = Split(ORVANTA_FFMPEG_MUXERS);
  EXPECT_NE(std::find(encoders.begin(), encoders.end(), OggOpusWriter::kEncoder), encoders.end());
  EXPECT_NE(std::find(muxers.begin(), muxers.end(), OggOpusWriter::kMuxer), muxers.end());
  EXPECT_NE(avcodec_find_encoder_by_name(OggOpusWriter::kEncoder), nullptr);
  EXPECT_NE(av_guess_format(OggOpusWriter::kMuxer, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace orvanta::engine
