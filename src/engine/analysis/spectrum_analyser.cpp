/*
 * Weights 1024 samples with a Hann window, runs a real FFT and returns scaled magnitudes. The
 * constructor prepares transform and window once; each magnitudes() call overwrites the object's
 * buffers, so calls on one object must not overlap.
 */
#include "engine/analysis/spectrum_analyser.h"

#include <cmath>
#include <new>
#include <numbers>

namespace orvanta::engine {

SpectrumAnalyser::SpectrumAnalyser() {
  AVTXContext* ctx = nullptr;
  const float scale = 1.0f;
  if (av_tx_init(&ctx, &fn_, AV_TX_FLOAT_RDFT, 0, static_cast<int>(kSize), &scale, 0) < 0 || ctx == nullptr) {
    throw std::bad_alloc();
  }
  tx_.reset(ctx);
  for (std::size_t i = 0; i < kSize; ++i) {
    window_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSize);
  }
}

void SpectrumAnalyser::magnitudes(std::span<const float, kSize> samples, std::span<float, kBins> out) {
  for (std::size_t i = 0; i < kSize; ++i) input_[i] = samples[i] * window_[i];
  output_.back() = AVComplexFloat{0.0f, 0.0f};  // the transform leaves the Nyquist bin's imaginary part alone
  fn_(tx_.get(), output_.data(), input_.data(), sizeof(float));
  constexpr float kScale = 2.0f / kSize;
  // The transform yields 513 bins; the last, at half the sample rate, is left out.
  for (std::size_t k = 0; k < kBins; ++k) out[k] = std::hypot(output_[k].re, output_[k].im) * kScale;
}

}  // namespace orvanta::engine
