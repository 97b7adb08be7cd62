// The recorder's encoder for decoded audio: a tone at the mixer's rate becomes an Ogg/Opus
// file of the same length; a full disk and a folder that is not there fail with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/encoder/ogg_opus_writer.h"
#include "engine_fixture.h"
#include "support/temp_dir.h"

namespace orvanta::engine {
namespace {

std::vector<float> Tone(int rate, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(rate * seconds) * 2);
  for (std::size_t i = 0; i < samples.size() / 2; ++i) {
    const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
    samples[2 * i] = samples[2 * i + 1] = v;
  }
  return samples;
}

TEST(OggOpusWriter, EncodesAToneAtAnyRateToItsLength) {
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    const testing::TempDir dir("orvanta-opus");
    const auto path = dir / ("tone-" + std::to_string(rate) + ".opus");
    std::string error;
    auto writer = OggOpusWriter::Open(path, rate, 2, "Artist - Title", error);
    ASSERT_TRUE(writer) << error;
    const auto tone = Tone(rate, 1.5);
    // In odd-sized pieces, as the decoder hands them over.
    for (std::size_t at = 0; at < tone.size(); at += 2 * 1531) {
      const std::size_t n = std::min<std::size_t>(2 * 1531, tone.size() - at);
      ASSERT_TRUE(writer->write(std::span<const float>(tone).subspan(at, n))) << writer->error();
    }
    ASSERT_TRUE(writer->finish()) << writer->error();
    EXPECT_EQ(testing::ProbeField(path, "stream=codec_name"), "opus");
    EXPECT_EQ(testing::ProbeField(path, "stream_tags=title"), "Artist - Title");
    EXPECT_NEAR(std::atof(testing::ProbeField(path, "format=duration").c_str()), 1.5, 0.03);
  }
}

TEST(OggOpusWriter, AFullDiskOrAMissingFolderFailsWithTheReason) {
  std::string error;
  EXPECT_FALSE(OggOpusWriter::Open("/nonexistent-orvanta/x.opus", 48000, 2, "", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  auto full = OggOpusWriter::Open("/dev/full", 48000, 2, "", error);
  ASSERT_TRUE(full) << error;
  const auto tone = Tone(48000, 2.0);
  bool ok = full->write(tone);
  ok = full->finish() && ok;
  EXPECT_FALSE(ok);
  EXPECT_NE(full->error().find("No space left on device"), std::string::npos) << full->error();
}

}  // namespace
}  // namespace orvanta::engine
