/*
 * Measures a recorded WAV file so that tests can judge its sound by numbers. The chunks are walked
 * to find the format and the samples, which are averaged into one mono signal between about -1 and
 * 1. From that signal come the overall level, the level and length of the parts above the silence
 * threshold, and the strongest frequency, taken from the window with the most energy. Anything but
 * 16-bit PCM or 32-bit float throws.
 */
#include "audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "process.h"

namespace orvanta::testing {
namespace {

// 16384 frames: 2.7 Hz bins at 44.1 kHz; the peak is refined between bins.
constexpr std::size_t kWindow = 16384;
constexpr double kSilenceRms = 0.01;  // -40 dBFS

// Going through unsigned char keeps bytes of 0x80 and above from being sign-extended into the
// higher bits. The caller checks that four bytes are there.
std::uint32_t le32(const std::string& data, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

std::uint16_t le16(const std::string& data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    static_cast<unsigned char>(data[at + 1]) << 8);
}

double dominantFrequency(const std::vector<double>& mono, std::size_t start, int sampleRate) {
  // Needs start <= mono.size(), as the unsigned subtraction would wrap otherwise.
  const std::size_t n = std::min(kWindow, mono.size() - start);
  if (n < 64) return 0.0;
  std::vector<double> windowed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double hann =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
    windowed[i] = mono[start + i] * hann;
  }
  std::vector<double> cosTable(n), sinTable(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    cosTable[i] = std::cos(angle);
    sinTable[i] = std::sin(angle);
  }
  // A plain DFT is fast enough for one window and needs no library.
  std::vector<double> magnitude(n / 2, 0.0);
  // Bin 0 stays at zero, so a constant offset in the signal cannot win as the peak.
  for (std::size_t k = 1; k < n / 2; ++k) {
    double re = 0.0, im = 0.0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < n; ++i) {
      re += windowed[i] * cosTable[index];
      im -= windowed[i] * sinTable[index];
      index += k;
      // index is i * k modulo n; k is below n / 2, so one subtraction is enough to bring it back
      // into the tables.
      if (index >= n) index -= n;
    }
    magnitude[k] = std::hypot(re, im);
  }
  // For pure silence all magnitudes are 0, max_element picks bin 0 and the result is 0 Hz.
  const auto peak =
      static_cast<std::size_t>(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
  double offset = 0.0;
  if (peak > 0 && peak + 1 < magnitude.size()) {
    const double a = magnitude[peak - 1], b = magnitude[peak], c = magnitude[peak + 1];
    const double denominator = a - 2.0 * b + c;
    // Vertex of the parabola through the three bins: magnitudes 2, 4, 3 give 0.5 * -1 / -3, about
    // 0.17 of a bin towards the larger neighbour.
    if (denominator != 0.0) offset = 0.5 * (a - c) / denominator;
  }
  return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(n);
}

}  // namespace

AudioStats analyzeWav(const std::filesystem::path& path, double skipSeconds) {
  const std::string data = readFile(path);
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error("not a WAV file: " + path.string());
  int format = 0, channels = 0, sampleRate = 0, bits = 0;
  std::size_t dataStart = 0, dataSize = 0;
  for (std::size_t at = 12; at + 8 <= data.size();) {
    const std::string id = data.substr(at, 4);
    std::size_t size = le32(data, at + 4);
    if (id == "fmt " && at + 24 <= data.size()) {
      format = le16(data, at + 8);
      channels = le16(data, at + 10);
      sampleRate = static_cast<int>(le32(data, at + 12));
      bits = le16(data, at + 22);
      // The extensible layout keeps the real format code in the first two bytes of its sub-format
      // field, 24 bytes into the chunk body.
      if (format == 0xFFFE && at + 34 <= data.size()) format = le16(data, at + 32);  // extensible
    } else if (id == "data") {
      dataStart = at + 8;
      // A recorder killed mid-way leaves 0 or 0xFFFFFFFF here: take the rest of the file.
      dataSize = (size == 0 || dataStart + size > data.size()) ? data.size() - dataStart : size;
      break;
    }
    // Chunks are padded to an even length, and the pad byte is not part of size: a size of 5
    // advances by 14.
    at += 8 + size + (size & 1);
  }
  const bool pcm16 = format == 1 && bits == 16;
  const bool float32 = format == 3 && bits == 32;
  // The walk stops at the data chunk, so a format chunk placed after it is not seen and the file
  // ends up here.
  if (dataStart == 0 || channels <= 0 || sampleRate <= 0 || !(pcm16 || float32))
    throw std::runtime_error("unsupported WAV layout: " + path.string());

  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  const std::size_t frames = dataSize / frameBytes;
  std::vector<double> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) {
      const std::size_t at = dataStart + f * frameBytes + static_cast<std::size_t>(c) * (bits / 8);
      if (pcm16) {
        sum += static_cast<std::int16_t>(le16(data, at)) / 32768.0;
      } else {
        float value;
        const std::uint32_t raw = le32(data, at);
        std::memcpy(&value, &raw, sizeof value);
        sum += value;
      }
    }
    mono[f] = sum / channels;
  }

  AudioStats stats;
  stats.sampleRate = sampleRate;
  stats.channels = channels;
  stats.seconds = static_cast<double>(frames) / sampleRate;
  // Skipping more than the recording holds clamps to its end, which leaves the levels and the
  // frequency at 0.
  const std::size_t start = std::min(frames, static_cast<std::size_t>(skipSeconds * sampleRate));
  double energy = 0.0;
  for (std::size_t f = start; f < frames; ++f) energy += mono[f] * mono[f];
  stats.rms = frames > start ? std::sqrt(energy / static_cast<double>(frames - start)) : 0.0;

  // A twentieth of a second, 2205 frames at 44.1 kHz. A shorter remainder at the end is not
  // counted as active.
  const std::size_t block = static_cast<std::size_t>(sampleRate) / 20;
  double activeEnergy = 0.0;
  std::size_t activeFrames = 0;
  for (std::size_t at = start; at + block <= frames; at += block) {
    double blockEnergy = 0.0;
    for (std::size_t f = at; f < at + block; ++f) blockEnergy += mono[f] * mono[f];
    if (std::sqrt(blockEnergy / static_cast<double>(block)) > kSilenceRms) {
      activeEnergy += blockEnergy;
      activeFrames += block;
    }
  }
  stats.activeSeconds = static_cast<double>(activeFrames) / sampleRate;
  stats.activeRms = activeFrames > 0 ? std::sqrt(activeEnergy / static_cast<double>(activeFrames)) : 0.0;

  // The loudest window, so that silence around a short sound does not hide it.
  std::size_t loudest = start;
  // Below any real energy, so the first window is taken even when it is silent; ties keep the
  // earlier one.
  double loudestEnergy = -1.0;
  const std::size_t hop = kWindow / 4;
  for (std::size_t at = start; at < frames; at += hop) {
    double windowEnergy = 0.0;
    for (std::size_t f = at; f < std::min(frames, at + kWindow); ++f) windowEnergy += mono[f] * mono[f];
    if (windowEnergy > loudestEnergy) {
      loudestEnergy = windowEnergy;
      loudest = at;
    }
    // This window already reaches the end, so later ones would only hold a part of it.
    if (at + kWindow >= frames) break;
  }
  stats.dominantHz = frames > start ? dominantFrequency(mono, loudest, sampleRate) : 0.0;
  return stats;
}

}  // namespace orvanta::testing
