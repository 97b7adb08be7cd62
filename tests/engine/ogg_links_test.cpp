// Following an Ogg stream's pages for recording: chained files made by ffmpeg (two links,
// each with its own comments) fed in odd-sized chunks, and comment headers read for titles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/input/ogg_links.h"
#include "engine_fixture.h"

namespace orvanta::engine {
namespace {

// Offsets of the pages that begin a link.
std::vector<std::size_t> LinkStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) {
    if (at + 5 < bytes.size() && (static_cast<unsigned char>(bytes[at + 5]) & 0x02) != 0) starts.push_back(at);
  }
  return starts;
}

TEST(OggLinks, HandsBackWholePagesWithEachLinksTitleFromItsFirstPage) {
  for (const char* file : {"chained_vorbis.ogg", "chained_opus.opus"}) {
    SCOPED_TRACE(file);
    const std::string media = testing::Media(file);
    const auto starts = LinkStarts(media);
    ASSERT_EQ(starts.size(), 2u);
    OggLinks links;
    std::string joined;
    std::vector<std::pair<std::size_t, std::string>> linkPieces;  // offset, title
    for (std::size_t at = 0; at < media.size(); at += 997) {
      const std::string chunk = media.substr(at, 997);
      for (auto& piece : links.feed({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()})) {
        if (piece.linkStart) linkPieces.emplace_back(joined.size(), piece.title);
        ASSERT_EQ(std::memcmp(piece.bytes.data(), "OggS", 4), 0) << "a piece begins with a page";
        joined.append(piece.bytes.begin(), piece.bytes.end());
      }
    }
    EXPECT_EQ(joined, media);  // nothing lost, nothing added
    ASSERT_EQ(linkPieces.size(), 2u);
    EXPECT_EQ(linkPieces[0], std::make_pair(starts[0], std::string("First Artist - First Song")));
    EXPECT_EQ(linkPieces[1], std::make_pair(starts[1], std::string("Next Artist - Next Song")));
    // The headers kept for a recording that starts mid-link are the second link's.
    const auto headers = links.headers();
    ASSERT_TRUE(headers);
    EXPECT_EQ(std::string(headers->begin(), headers->end()), media.substr(starts[1], headers->size()));
    EXPECT_GT(headers->size(), 100u);
  }
}

TEST(OggLinks, ReadsTitlesFromVorbisAndOpusCommentHeaders) {
  const auto packet = [](const std::string& magic, const std::vector<std::string>& comments) {
    const auto le32 = [](std::size_t v) {
      return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 24)};
    };
    std::string p = magic + le32(6) + "vendor" + le32(comments.size());
    for (const auto& c : comments) p += le32(c.size()) + c;
    return p;
  };
  struct Case {
    std::string packet;
    std::string title;
  };
  const std::string vorbis("\x03vorbis", 7);
  const std::vector<Case> cases = {
      {packet(vorbis, {"ARTIST=A", "TITLE=T"}), "A - T"},
      {packet("OpusTags", {"title=Only Title", "genre=x"}), "Only Title"},
      {packet("OpusTags", {"Artist=Only Artist"}), "Only Artist"},
      {packet("OpusTags", {}), ""},
      {packet("OpusHead", {"TITLE=T"}), ""},              // not a comment header
      {packet(vorbis, {"TITLE=T"}).substr(0, 20), ""},  // cut short
  };
  for (const auto& c : cases) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.packet.data()), c.packet.size());
    EXPECT_EQ(OggLinks::TitleFromComments(bytes), c.title);
  }
}

}  // namespace
}  // namespace orvanta::engine
