// "Even out loudness" with real parts: two stations made at -30 and -10 LUFS (ffmpeg's pink
// noise and a chord, scaled with its volume filter and checked with libebur128) served over
// loopback, played by our engine into a PulseAudio null sink and measured there; the gain a
// station ended at starts its next play; and with the switch off the output is bit for bit
// the decoded station at volume 1, as before.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "fixture_server.h"
#include "support/process.h"
#include "support/pulse_sink.h"
#include "support/temp_dir.h"

namespace orvanta::testing {
namespace {

using engine::EngineOptions;

constexpr int kRate = 44100;

std::vector<float> Floats(const std::string& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Interleaved stereo float at 44.1 kHz, as ffmpeg decodes `input` (extra: options before -i).
std::vector<float> Decode(const std::vector<std::string>& input) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
  argv.insert(argv.end(), input.begin(), input.end());
  for (const char* a : {"-ac", "2", "-ar", "44100", "-f", "f32le", "-"}) argv.emplace_back(a);
  const RunResult run = runProcess({.argv = argv}, std::chrono::seconds(60));
  EXPECT_TRUE(run.ok()) << run.err;
  return Floats(run.out);
}

struct Level {
  double lufs = 0.0;
  double truePeakDb = 0.0;
};

Level Measure(const std::vector<float>& stereo, double fromSeconds, double toSeconds) {
  const auto from = static_cast<std::size_t>(fromSeconds * kRate);
  const auto to = std::min(static_cast<std::size_t>(toSeconds * kRate), stereo.size() / 2);
  Level level;
  if (to <= from) return level;
  ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_float(st, stereo.data() + from * 2, to - from);
  ebur128_loudness_global(st, &level.lufs);
  double peak = 0.0, p = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  level.truePeakDb = 20.0 * std::log10(peak);
  ebur128_destroy(&st);
  return level;
}

// A 16-bit stereo WAV as parec writes it (sizes possibly never filled in).
std::vector<float> ReadWav(const std::filesystem::path& path) {
  const std::string bytes = readFile(path);
  const auto data = bytes.find("data");
  std::vector<float> out;
  if (data == std::string::npos) return out;
  for (std::size_t at = data + 8; at + 1 < bytes.size(); at += 2) {
    std::int16_t s = 0;
    std::memcpy(&s, bytes.data() + at, 2);
    out.push_back(static_cast<float>(s) / 32768.0f);
  }
  return out;
}

double FirstAudibleSeconds(const std::vector<float>& stereo) {
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    if (std::abs(stereo[i]) > 1e-3f) return static_cast<double>(i / 2) / kRate;
  }
  return -1.0;
}

struct Station {
  std::string path;
  double lufs;
  std::string source;  // ffmpeg lavfi source
  std::string mp3;     // the encoded bytes
};

// Encodes `source` scaled to `lufs` as MP3 and checks the result's level.
std::string MakeStation(const TempDir& dir, const std::string& name, const std::string& source, double lufs) {
  const Level raw = Measure(Decode({"-f", "lavfi", "-i", source}), 0.0, 1e9);
  const std::string file = (dir / (name + ".mp3")).string();
  char volume[64];
  std::snprintf(volume, sizeof volume, "volume=%.2fdB", lufs - raw.lufs);
  const RunResult made =
      runProcess({.argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-af", volume, "-ac",
                           "2", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "192k", file}},
                 std::chrono::seconds(60));
  EXPECT_TRUE(made.ok()) << made.err;
  const Level encoded = Measure(Decode({"-i", file}), 0.0, 1e9);
  EXPECT_NEAR(encoded.lufs, lufs, 0.5) << name;
  EXPECT_LT(encoded.truePeakDb, -0.5) << name << ": the station itself must not clip";
  return readFile(file);
}

class EngineLoudness : public ::testing::Test {
 protected:
  void SetUp() override {
    stations_ = {
        {"/quiet.mp3", -30.0, "anoisesrc=color=pink:seed=5:amplitude=0.25:duration=45", {}},
        {"/loud.mp3",
         -10.0,
         "aevalsrc=0.3*sin(2*PI*220*t)+0.3*sin(2*PI*277.2*t)+0.3*sin(2*PI*329.6*t):s=44100:d=45",
         {}},
    };
    for (Station& s : stations_) {
      s.mp3 = MakeStation(dir_, s.path.substr(1, s.path.size() - 5), s.source, s.lufs);
      const std::string audio = s.mp3;
      // Live pace (192 kbit/s) after a start burst, as a station server sends.
      server_.route(s.path, [audio](FixtureConnection& c) {
        c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
        c.send(std::string_view(audio).substr(0, 64 * 1024));
        if (audio.size() > 64 * 1024) c.sendPaced(std::string_view(audio).substr(64 * 1024), 24000);
        c.stall();
      });
    }
  }

  // Plays `url` for `seconds` into the sink and gives back what the sink got.
  std::vector<float> PlayAndRecord(StreamEngine& engine, PulseSink& pulse, const std::string& url,
                                   double seconds, const std::string& name) {
    const auto wav = dir_ / (name + ".wav");
    pulse.startRecording(wav);
    const HSTREAM h = CreateStream(engine, url);
    EXPECT_NE(h, 0u) << engine.BASS_ErrorGetCode();
    if (h == 0) return {};
    engine.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f);
    engine.BASS_ChannelPlay(h, false);
    const double before = pulse.recordedSeconds();
    EXPECT_TRUE(pulse.waitUntilRecorded(before + seconds + 1.0, std::chrono::seconds(90)));
    pulse.stopRecording();
    engine.BASS_StreamFree(h);
    return ReadWav(wav);
  }

  TempDir dir_{"orvanta-loudness"};
  FixtureServer server_;
  std::vector<Station> stations_;
};

TEST_F(EngineLoudness, BothStationsReachMinus18AtTheSinkUnderTheCeilingAndStartThereNextTime) {
  PulseSink pulse;
  // This process is the sound server's client: SDL's PulseAudio driver reads these.
  for (const auto& [name, value] : pulse.serverEnv()) ::setenv(name.c_str(), value.c_str(), 1);
  std::map<std::string, double> remembered;
  {
    StreamEngine engine(EngineOptions{.sdlDriver = "pulseaudio"});
    ASSERT_TRUE(StartLikeTheProgram(engine)) << engine.BASS_ErrorGetCode();
    ASSERT_TRUE(engine.CanNormalize());
    engine.SetNormalize(true);
    for (const Station& s : stations_) {
      const std::vector<float> heard =
          PlayAndRecord(engine, pulse, server_.url(s.path), 30.0, s.path.substr(1));
      const double start = FirstAudibleSeconds(heard);
      ASSERT_GE(start, 0.0) << s.path << ": nothing reached the sink";
      const Level settled = Measure(heard, start + 20.0, start + 30.0);
      const Level whole = Measure(heard, start, start + 30.0);
      std::printf(
          "[ measured ] %s (%.1f LUFS as sent): %.2f LUFS at the sink after 20 s, true peak %.2f dBTP\n",
          s.path.c_str(), s.lufs, settled.lufs, whole.truePeakDb);
      EXPECT_NEAR(settled.lufs, -18.0, 2.0) << s.path;
      EXPECT_LT(whole.truePeakDb, -1.0) << s.path;
    }
    remembered = engine.StationGains();
    ASSERT_EQ(remembered.size(), 2u);
    EXPECT_NEAR(remembered[server_.url("/quiet.mp3")], 12.0, 1.0);
    EXPECT_NEAR(remembered[server_.url("/loud.mp3")], -8.0, 1.0);
    engine.BASS_Free();
  }
  // The next start (a new engine, as after a restart of the program) hands the gains in: the
  // loud station is at -18 from its first seconds instead of climbing down from -10.
  {
    StreamEngine engine(EngineOptions{.sdlDriver = "pulseaudio"});
    ASSERT_TRUE(StartLikeTheProgram(engine));
    engine.SetStationGains(remembered);
    engine.SetNormalize(true);
    const std::vector<float> heard = PlayAndRecord(engine, pulse, server_.url("/loud.mp3"), 5.0, "again");
    const double start = FirstAudibleSeconds(heard);
    ASSERT_GE(start, 0.0);
    const Level first = Measure(heard, start, start + 3.0);
    std::printf("[ measured ] /loud.mp3 again: %.2f LUFS over its first 3 s\n", first.lufs);
    EXPECT_NEAR(first.lufs, -18.0, 1.5);
    engine.BASS_Free();
  }
  for (const auto& [name, value] : pulse.serverEnv()) ::unsetenv(name.c_str());
}

// The disk driver writes the mixer's float samples as they are: with the switch off they are
// the decoded station itself (volume 1), bit for bit; on, they are not.
TEST_F(EngineLoudness, OffLeavesTheSamplesBitForBitAsDecoded) {
  const Station& loud = stations_[1];
  const std::vector<float> reference = Decode({"-i", (dir_ / "loud.mp3").string()});
  ASSERT_GT(reference.size(), 20u * kRate);
  for (const bool normalize : {false, true}) {
    SCOPED_TRACE(normalize ? "on" : "off");
    const auto file = dir_ / (normalize ? "on.raw" : "off.raw");
    {
      StreamEngine engine(EngineOptions{.sdlDriver = "disk", .diskOutputPath = file.string()});
      ASSERT_TRUE(StartLikeTheProgram(engine));
      engine.SetNormalize(normalize);
      const HSTREAM h = CreateStream(engine, server_.url(loud.path));
      ASSERT_NE(h, 0u) << engine.BASS_ErrorGetCode();
      engine.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f);
      engine.BASS_ChannelPlay(h, false);
      // 6 s of output (float stereo).
      ASSERT_TRUE(WaitUntil(
          [&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 6u * kRate * 8; },
          30s));
      engine.BASS_Free();
    }
    const std::vector<float> out = Floats(readFile(file));
    const double start = FirstAudibleSeconds(out);
    ASSERT_GE(start, 0.0);
    const auto first = static_cast<std::size_t>(start * kRate) * 2 + 2 * kRate;  // a second in
    constexpr std::size_t kCompared = 4 * kRate * 2;                             // 4 s of it
    ASSERT_LE(first + kCompared, out.size());
    // Where that stretch lies in the decoded station (the stream has no encoder-delay trim).
    std::size_t offset = std::string::npos;
    for (std::size_t at = 0; at + kCompared <= reference.size(); at += 2) {
      if (std::memcmp(&reference[at], &out[first], 64 * sizeof(float)) == 0) {
        offset = at;
        break;
      }
    }
    if (!normalize) {
      ASSERT_NE(offset, std::string::npos) << "the output is not the decoded station";
      EXPECT_EQ(std::memcmp(&reference[offset], &out[first], kCompared * sizeof(float)), 0);
    } else {
      EXPECT_EQ(offset, std::string::npos) << "evening out changed nothing";
      EXPECT_LT(Measure(out, start + 1.0, start + 5.0).lufs, loud.lufs - 3.0);
    }
  }
}

}  // namespace
}  // namespace orvanta::testing
