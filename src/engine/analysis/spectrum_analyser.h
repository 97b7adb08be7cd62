#pragma once
// FFT magnitudes of the last played samples: Hann window, libavutil's real FFT,
// |X[k]| * 2 / N, so a full-scale sine centred on a bin reads about 0.5.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

extern "C" {
#include <libavutil/tx.h>
}

namespace orvanta::engine {

class SpectrumAnalyser {
 public:
  static constexpr std::size_t kSize = 1024;
  static constexpr std::size_t kBins = kSize / 2;

  SpectrumAnalyser();  // throws std::bad_alloc
  // `samples` oldest first; writes kBins magnitudes, bin 0 = DC.
  void magnitudes(std::span<const float, kSize> samples, std::span<float, kBins> out);

 private:
  struct Free {
    void operator()(AVTXContext* ctx) const noexcept { av_tx_uninit(&ctx); }
  };
  std::unique_ptr<AVTXContext, Free> tx_;
  av_tx_fn fn_ = nullptr;
  std::array<float, kSize> window_{};
  // FFmpeg's SIMD transforms need their buffers aligned for AVX.
  alignas(64) std::array<float, kSize> input_{};
  alignas(64) std::array<AVComplexFloat, kSize / 2 + 1> output_{};
};

}  // namespace orvanta::engine
