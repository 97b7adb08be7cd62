// Costs of the core's per-tick work: one spectrum frame (ten per second per paint box),
// one parse of a station's tags (every 1.5 s) and one settings read (per station played).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "metadata/tag_parser.h"
#include "settings/settings_file.h"
#include "spectrum/spectrum_vis.h"

namespace {

using namespace std::string_literals;
using orvanta::TFFTData;
using orvanta::TSpectrum;

// A few frames of music-like magnitudes (louder at low bins), cycled so that columns rise,
// fall and hold as in real playback.
std::array<TFFTData, 8> MusicFrames() {
  std::array<TFFTData, 8> frames{};
  std::mt19937 random(42);
  std::uniform_real_distribution<float> jitter(0.2f, 1.0f);
  for (auto& frame : frames) {
    for (std::size_t k = 0; k < frame.size(); ++k)
      frame[k] = 0.3f / (1.0f + static_cast<float>(k) / 8.0f) * jitter(random);
  }
  return frames;
}

class NullTarget : public orvanta::TSpectrumTarget {
 public:
  void CopyFrame(const std::uint32_t* argb32, int width, int height) override {
    benchmark::DoNotOptimize(argb32);
    benchmark::DoNotOptimize(width + height);
  }
};

// One Draw of all 129 columns, as the main window (34 x 34) and the widget (71 x 25) do it.
void BM_SpectrumDraw(benchmark::State& state) {
  TSpectrum spectrum(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  spectrum.SetMode(static_cast<int>(state.range(2)));
  spectrum.SetPen(0x327D2E);
  spectrum.SetBackColor(0x50AF4C);
  NullTarget target;
  const auto frames = MusicFrames();
  std::size_t n = 0;
  for (auto _ : state) {
    spectrum.Draw(&target, frames[n++ % frames.size()], 1, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpectrumDraw)
    ->Args({34, 34, 0})
    ->Args({71, 25, 0})
    ->Args({71, 25, 1})
    ->ArgNames({"w", "h", "mode"});

// A typical Icecast/Shoutcast tag set: a metadata block and the response's header lines.
void BM_ParseTags(benchmark::State& state) {
  const std::string meta =
      "StreamTitle='Boards of Canada - Roygbiv (Live at Warp 10)';StreamUrl='http://example.org/';";
  const std::string headers =
      "ICY 200 OK\0icy-notice1:<BR>This stream requires a player<BR>\0icy-notice2:SHOUTcast server<BR>\0"
      "icy-name:Groove Salad: a nicely chilled plate of ambient beats\0icy-genre:Ambient Chill\0"
      "icy-url:http://somafm.com\0content-type:audio/mpeg\0icy-pub:1\0icy-metaint:45000\0icy-br:128\0\0"s;
  for (auto _ : state) {
    auto display = orvanta::ParseTags(meta.c_str(), headers.c_str());
    benchmark::DoNotOptimize(display);
  }
}
BENCHMARK(BM_ParseTags);

// Looking a station's URL up in a settings file of 50 stations (the file is read each time).
void BM_SettingsReadString(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string path = folder + "/Orvanta.ini";
  {
    std::ofstream out(path);
    out << "[Orvanta]\nurl=http://example.org/stream\nvol=7\nTop=100\nLeft=200\n[urls]\n";
    for (int i = 0; i < 50; ++i) out << "Station " << i << "=http://example.org/stream/" << i << "\n";
  }
  const orvanta::SettingsFile settings(path);
  for (auto _ : state) benchmark::DoNotOptimize(settings.ReadString("urls", "station 42", ""));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SettingsReadString);

}  // namespace
