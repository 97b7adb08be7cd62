// The spectrum renderer with fuzzed properties and FFT values (NaN, ±Inf, huge,
// negative): each property reads back what was set; the frame keeps its size and
// every pixel is opaque and one of the colours in play; column tops and peaks are
// never negative and never above the larger of the height setting and where they were
// (plus a negative fall-off);
// the target gets exactly the frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "spectrum/spectrum_vis.h"

using namespace orvanta;

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <typename T>
  T take() {
    T value{};
    const std::size_t n = std::min(sizeof(T), size_ - pos_);
    std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }
  bool empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class Target : public TSpectrumTarget {
 public:
  void CopyFrame(const std::uint32_t* argb32, int width, int height) override {
    pixels.assign(argb32, argb32 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    w = width;
    h = height;
  }
  std::vector<std::uint32_t> pixels;
  int w = -1;
  int h = -1;
};

std::uint32_t ToPixel(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  // Frames stay small: the fuzzer is after the arithmetic, not the fill rate.
  const int width = static_cast<int>(in.take<std::uint8_t>() % 200) - 8;
  const int height = static_cast<int>(in.take<std::uint8_t>() % 120) - 8;
  TSpectrum spectrum(width, height);
  FUZZ_CHECK(spectrum.FrameWidth() == std::max(width, 0) && spectrum.FrameHeight() == std::max(height, 0));

  const TColor back = in.take<TColor>() & 0xFFFFFF;
  const TColor pen = in.take<TColor>() & 0xFFFFFF;
  const TColor peak = in.take<TColor>() & 0xFFFFFF;
  const int specHeight = in.take<std::int32_t>();
  const int colWidth = in.take<std::int8_t>();
  const int mode = in.take<std::uint8_t>() % 3;
  const int res = in.take<std::int16_t>();
  const std::uint8_t flags = in.take<std::uint8_t>();
  const int peakFall = in.take<std::int32_t>();
  const int lineFall = in.take<std::int32_t>();
  spectrum.SetBackColor(back);
  spectrum.SetPen(pen);
  spectrum.SetPeak(peak);
  spectrum.SetHeight(specHeight);
  spectrum.SetWidth(colWidth);
  spectrum.SetMode(mode);
  spectrum.SetRes(res);
  spectrum.SetFrameClear((flags & 1) != 0);
  spectrum.SetDrawPeak((flags & 2) != 0);
  spectrum.SetPeakFallOff(peakFall);
  spectrum.SetLineFallOff(lineFall);
  FUZZ_CHECK(spectrum.BackColor() == back && spectrum.Pen() == pen && spectrum.Peak() == peak);
  FUZZ_CHECK(spectrum.Height() == specHeight && spectrum.Width() == colWidth && spectrum.Mode() == mode);
  FUZZ_CHECK(spectrum.Res() == res && spectrum.FrameClear() == ((flags & 1) != 0));
  FUZZ_CHECK(spectrum.DrawPeak() == ((flags & 2) != 0));
  FUZZ_CHECK(spectrum.PeakFallOff() == peakFall && spectrum.LineFallOff() == lineFall);

  const int x = in.take<std::int16_t>();
  const int y = in.take<std::int16_t>();
  const std::uint32_t colours[] = {ToPixel(0), ToPixel(back), ToPixel(pen), ToPixel(peak)};
  Target target;
  // A few frames, each from the next fuzzed floats (any bit pattern: NaN, infinities, huge).
  for (int frame = 0; frame < 4 && !in.empty(); ++frame) {
    TFFTData fft{};
    for (auto& v : fft) {
      if (in.empty()) break;
      v = in.take<float>();
    }
    const auto peaksBefore = spectrum.Peaks();
    const auto fallBefore = spectrum.FallOff();
    spectrum.Draw(&target, fft, x, y);
    for (int i = 0; i < TSpectrum::kColumns; ++i) {
      // A negative fall-off lets a top climb by that much a frame, as the settings ask.
      const std::int64_t top = std::max(specHeight, 0);
      const std::int64_t peakRise = peakFall < 0 ? -std::int64_t{peakFall} : 0;
      const std::int64_t lineRise = lineFall < 0 ? -std::int64_t{lineFall} : 0;
      FUZZ_CHECK(spectrum.Peaks()[i] >= 0 && spectrum.FallOff()[i] >= 0);
      FUZZ_CHECK(spectrum.Peaks()[i] <= std::max(top, peaksBefore[i] + peakRise));
      FUZZ_CHECK(spectrum.FallOff()[i] <= std::max(top, fallBefore[i] + lineRise));
    }
    FUZZ_CHECK(target.w == spectrum.FrameWidth() && target.h == spectrum.FrameHeight());
    const std::uint32_t* pixels = spectrum.FramePixels();
    FUZZ_CHECK(std::equal(target.pixels.begin(), target.pixels.end(), pixels));
    for (const std::uint32_t p : target.pixels) {
      FUZZ_CHECK(p == colours[0] || p == colours[1] || p == colours[2] || p == colours[3]);
    }
  }
  return 0;
}
