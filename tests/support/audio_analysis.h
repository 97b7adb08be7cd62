#pragma once

#include <filesystem>

namespace orvanta::testing {

struct AudioStats {
  int sampleRate = 0;
  int channels = 0;
  double seconds = 0.0;
  double rms = 0.0;            // of the channels mixed to mono, full scale = 1.0
  double activeSeconds = 0.0;  // time in 50 ms blocks louder than -40 dBFS (not silence)
  double activeRms = 0.0;      // RMS over those blocks only
  double dominantHz = 0.0;     // strongest frequency of the loudest 16384-frame window
};

// Reads a 16-bit PCM or 32-bit float WAV (also one whose sizes were never filled in,
// as a recorder stopped by a signal leaves it) and measures it, skipping the first
// `skipSeconds`. Throws when the file is no WAV of that kind.
AudioStats analyzeWav(const std::filesystem::path& path, double skipSeconds = 0.0);

}  // namespace orvanta::testing
