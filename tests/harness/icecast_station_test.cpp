// The Icecast station harness against the real icecast2 and ffmpeg.
#include "icecast_station.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "audio_analysis.h"
#include "http_probe.h"
#include "temp_dir.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// Decodes a few seconds of the mount as a listener would hear it.
AudioStats listen(const IcecastStation& station, const TempDir& dir) {
  // The file name is fixed, so two calls with the same folder share it: -y lets ffmpeg overwrite
  // the earlier recording instead of failing. The sound is mixed down to one channel of 16-bit
  // samples before it is measured.
  const auto wav = dir / "heard.wav";
  RunResult decoded =
      runProcess({.argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", station.url(),
                           "-t", "1.5", "-ac", "1", "-c:a", "pcm_s16le", "-y", wav.string()}},
                 20s);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns AudioStats. A failed decode is therefore recorded, and the analysis
  // still runs.
  EXPECT_TRUE(decoded.ok()) << decoded.err;
  return analyzeWav(wav, 0.3);
}

// One listener connects before the title changes and another after it, so the test sees both the
// initial title and the changed one as a new connection gets them.
TEST(IcecastStationTest, ServesIcyHeadersAndFollowsTitleChanges) {
  IcecastStation station({.toneHz = 880,
                          .name = "Harness FM",
                          .genre = "Sine",
                          .url = "http://127.0.0.1/harness",
                          .description = "Harness check",
                          .initialTitle = "First tone"});
  // The port is part of the URL and of each request below, so nothing after this line makes sense
  // without one.
  ASSERT_NE(station.port(), 0);
  EXPECT_EQ(station.url(), "http://127.0.0.1:" + std::to_string(station.port()) + "/radio.mp3");

  IcyListener first(station.port(), station.mount());
  const HttpReply& reply = first.reply();
  EXPECT_EQ(reply.status, 200) << reply.statusLine;
  EXPECT_EQ(reply.header("Content-Type"), "audio/mpeg");
  EXPECT_EQ(reply.header("icy-name"), "Harness FM");
  EXPECT_EQ(reply.header("icy-genre"), "Sine");
  EXPECT_EQ(reply.header("icy-url"), "http://127.0.0.1/harness");
  EXPECT_EQ(reply.header("icy-description"), "Harness check");
  // A metaint of 0 would mean that no metadata blocks are mixed into the audio, and waiting for a
  // title would only run into the timeout.
  ASSERT_GT(first.metaint(), 0u) << station.diagnostics();
  EXPECT_TRUE(first.waitForTitle("First tone", 10s)) << station.diagnostics();

  // Quotes, a semicolon and UTF-8 survive the admin request and the ICY block.
  const std::string changed = "Artist's \"Song\"; Grüße & more";
  station.setTitle(changed);
  IcyListener second(station.port(), station.mount());
  EXPECT_TRUE(second.waitForTitle(changed, 10s)) << ::testing::PrintToString(second.titles());
  // In an ICY stream a metadata block comes after metaint bytes of audio, so a listener that has
  // seen a title must have read at least one full interval.
  EXPECT_GE(second.audioBytes(), second.metaint());
}

TEST(IcecastStationTest, SourceAndServerComeBackOnTheSamePort) {
  TempDir dir("orvanta-harness");
  IcecastStation station({.toneHz = 660, .initialTitle = "Before"});
  // Kept from before the restart, to be compared with the URL the station gives once the server is
  // back.
  const auto url = station.url();
  EXPECT_NEAR(listen(station, dir).dominantHz, 660, 5);

  // Source gone: listeners of the mount are told it does not exist; back with the source.
  station.stopSource();
  // Status 404 is an answer from a server that still runs without the mount. Further down, with
  // the server itself stopped, the expected status is 0, which stands for no HTTP answer.
  EXPECT_EQ(httpGet(station.port(), station.mount()).status, 404);
  station.startSource();
  EXPECT_EQ(httpGet(station.port(), station.mount(), {}, 1).status, 200);

  station.stopServer();
  EXPECT_FALSE(station.serverRunning());
  EXPECT_EQ(httpGet(station.port(), station.mount()).status, 0);

  station.startServer();
  // Listeners connect only after the mount is live again; an earlier request could meet a server
  // that has no source yet.
  ASSERT_TRUE(station.waitUntilLive(10s)) << station.diagnostics();
  EXPECT_EQ(station.url(), url);
  IcyListener listener(station.port(), station.mount());
  EXPECT_EQ(listener.reply().status, 200);
  // No setTitle call follows the restart, so the station has to bring the initial title back by
  // itself.
  EXPECT_TRUE(listener.waitForTitle("Before", 10s)) << station.diagnostics();
}

struct CodecCase {
  const char* name;
  IcecastStation::Codec codec;
  const char* mountSuffix;
  const char* contentType;
};

// Names the case in test output (the default prints its bytes).
void PrintTo(const CodecCase& codecCase, std::ostream* out) {
  *out << codecCase.name;
}

class IcecastCodecTest : public ::testing::TestWithParam<CodecCase> {};

// Runs once for each entry of the Codecs list at the end. The mount's ending, the content type and
// the decoded sound are checked together, so a codec that is announced but not sent would show.
TEST_P(IcecastCodecTest, SendsTheToneInTheChosenCodec) {
  TempDir dir("orvanta-harness");
  IcecastStation station({.toneHz = 1000, .codec = GetParam().codec, .bitrateKbps = 96});
  EXPECT_TRUE(station.url().ends_with(GetParam().mountSuffix)) << station.url();
  EXPECT_EQ(httpGet(station.port(), station.mount(), {}, 1).header("Content-Type"), GetParam().contentType);
  const AudioStats heard = listen(station, dir);
  // The level check below goes with this one: a nearly silent recording could still have some
  // strongest frequency, but it would not reach an RMS of 0.02.
  EXPECT_NEAR(heard.dominantHz, 1000, 5) << station.diagnostics();
  EXPECT_GT(heard.rms, 0.02);
}

// toneHz is set to 1000 although chords are asked for. The highest frequency accepted below is
// just under 790 Hz (2 * 392 + 6), so a station that played the tone after all would fail.
TEST(IcecastStationTest, ChordsSoundAtAChordNoteAndNotAtTheTone) {
  TempDir dir("orvanta-harness");
  IcecastStation station({.toneHz = 1000, .signal = IcecastStation::Signal::Chords});
  const AudioStats heard = listen(station, dir);
  EXPECT_GT(heard.activeRms, 0.05) << station.diagnostics();
  // The strongest partial is a bass or chord note of the progression (or its octave).
  const double notes[] = {87.31,  98.00,  110.00, 130.81, 220.00, 246.94,
                          261.63, 293.66, 329.63, 349.23, 392.00};
  bool onANote = false;
  for (const double hz : notes) {
    // A match is within 4 Hz of a note or 6 Hz of its octave: 523 Hz passes as twice 261.63. The
    // two lowest notes, 87.31 and 98.00, are more than 10 Hz apart, so their ranges do not meet.
    onANote = onANote || std::abs(heard.dominantHz - hz) < 4 || std::abs(heard.dominantHz - 2 * hz) < 6;
  }
  EXPECT_TRUE(onANote) << heard.dominantHz << " Hz";
}

// The lambda turns the case name into the last part of the test's name, as in
// Codecs/IcecastCodecTest.SendsTheToneInTheChosenCodec/Opus. GoogleTest wants these names unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Codecs, IcecastCodecTest,
    ::testing::Values(CodecCase{"Mp3", IcecastStation::Codec::Mp3, ".mp3", "audio/mpeg"},
                      CodecCase{"Vorbis", IcecastStation::Codec::Vorbis, ".ogg", "application/ogg"},
                      CodecCase{"Opus", IcecastStation::Codec::Opus, ".opus", "audio/ogg"},
                      CodecCase{"Aac", IcecastStation::Codec::Aac, ".aac", "audio/aac"}),
    [](const ::testing::TestParamInfo<CodecCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvanta::testing
