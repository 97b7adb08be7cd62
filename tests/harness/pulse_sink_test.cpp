// The PulseAudio sink harness: what a client plays comes back from the recording.
#include "pulse_sink.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_analysis.h"
#include "temp_dir.h"
#include "test_user.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

TEST(PulseSinkTest, RecordsWhatAnotherUserPlays) {
  TempDir dir("orvanta-harness");
  const auto tone = dir / "tone.wav";
  ASSERT_TRUE(runProcess({.argv = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.string(), "synth",
                                   "1.0", "sine", "523", "vol", "0.5"}})
                  .ok());
  // The program under test runs as the test user, so the check plays as that user too.
  const TestUser& user = TestUser::get();
  user.giveOwnership(dir.path());

  PulseSink pulse;
  EXPECT_TRUE(pulse.pactl({"get-default-sink"}).out.starts_with(pulse.sinkName()));
  const auto recording = dir / "heard.wav";
  pulse.startRecording(recording);
  const double before = pulse.recordedSeconds();

  SpawnOptions player{.argv = {"paplay", tone.string()}, .env = pulse.serverEnv()};
  user.applyTo(player);
  const RunResult played = runProcess(player, 20s);
  ASSERT_TRUE(played.ok()) << played.err << pulse.diagnostics();
  ASSERT_TRUE(pulse.waitUntilRecorded(before + 1.5, 10s)) << pulse.diagnostics();
  pulse.stopRecording();

  const AudioStats heard = analyzeWav(recording);
  EXPECT_EQ(heard.sampleRate, 44100);
  EXPECT_EQ(heard.channels, 2);
  EXPECT_NEAR(heard.dominantHz, 523, 3);
  EXPECT_NEAR(heard.activeSeconds, 1.0, 0.15);
  EXPECT_NEAR(heard.activeRms, 0.5 / std::sqrt(2.0), 0.05);
  EXPECT_GT(heard.seconds, heard.activeSeconds + 0.3) << "silence around the tone is recorded too";
}

}  // namespace
}  // namespace orvanta::testing
