#include "spectrum/spectrum_vis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace orvanta {

namespace {

// 0x00BBGGRR -> an opaque 0xFFRRGGBB pixel.
std::uint32_t ToPixel(TColor c) noexcept {
  const std::uint32_t r = c & 0xFFu;
  const std::uint32_t g = (c >> 8) & 0xFFu;
  const std::uint32_t b = (c >> 16) & 0xFFu;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

TColor FromPixel(std::uint32_t p) noexcept {
  const std::uint32_t r = (p >> 16) & 0xFFu;
  const std::uint32_t g = (p >> 8) & 0xFFu;
  const std::uint32_t b = p & 0xFFu;
  return r | (g << 8) | (b << 16);
}

int Saturate(std::int64_t v) noexcept {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// |magnitude| × 500 truncated toward zero. A NaN counts as silence; anything too large for
// an integer is capped later anyway.
int ColumnValue(float magnitude) noexcept {
  const double scaled = std::fabs(static_cast<double>(magnitude)) * 500.0;
  if (std::isnan(scaled)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(scaled);
}

// Pixel rules of the platform's drawing: a line covers its start point and not its end
// point; a rectangle covers its left and top edges, not its right and bottom ones; what
// falls outside the bitmap is clipped. Coordinates are 64-bit so odd settings cannot overflow.
class SpectrumCanvas {
 public:
  SpectrumCanvas(std::vector<std::uint32_t>& pixels, int width, int height)
      : pixels_(pixels), width_(width), height_(height) {}

  void SetPixel(std::int64_t x, std::int64_t y, TColor color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = ToPixel(color);
  }

  // Filled rectangle with its outline in the pen colour; corners in either order.
  void Rectangle(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, TColor pen,
                 TColor brush) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(right, width_);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(bottom, height_);
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = x0; x < x1; ++x) {
        const bool outline = x == left || x == right - 1 || y == top || y == bottom - 1;
        pixels_[static_cast<std::size_t>(y * width_ + x)] = ToPixel(outline ? pen : brush);
      }
    }
  }

  // Vertical or horizontal line from (x0, y0) up to, not including, (x1, y1).
  void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, TColor pen) {
    if (x0 == x1) {
      const auto [from, to] = Covered(y0, y1, height_);
      for (std::int64_t y = from; y < to; ++y) SetPixel(x0, y, pen);
    } else if (y0 == y1) {
      const auto [from, to] = Covered(x0, x1, width_);
      for (std::int64_t x = from; x < to; ++x) SetPixel(x, y0, pen);
    }
  }

 private:
  // The coordinates a line from `start` to `end` covers (start in, end out), as a half-open
  // range clipped to [0, size).
  static std::pair<std::int64_t, std::int64_t> Covered(std::int64_t start, std::int64_t end,
                                                       std::int64_t size) {
    const std::int64_t from = start <= end ? start : end + 1;
    const std::int64_t to = start <= end ? end : start + 1;
    return {std::max<std::int64_t>(from, 0), std::min<std::int64_t>(to, size)};
  }

  std::vector<std::uint32_t>& pixels_;
  std::int64_t width_;
  std::int64_t height_;
};

}  // namespace

TSpectrum::TSpectrum(int Width, int Height) {
  const int w = std::max(Width, 0);
  const int h = std::max(Height, 0);
  for (Bitmap* bitmap : {&VisBuff, &BackBmp}) {
    bitmap->width = w;
    bitmap->height = h;
    bitmap->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), ToPixel(0));
  }
}

void TSpectrum::Draw(TSpectrumTarget* HWND, TFFTData FFTData, int X, int Y) {
  const int W = VisBuff.width;
  const int H = VisBuff.height;
  SpectrumCanvas canvas(VisBuff.pixels, W, H);

  if (FrmClear) {
    canvas.Rectangle(0, 0, W, H, BkgColor, BkgColor);
    if (UseBkg) {
      // The background picture has the frame's size; copy what overlaps.
      for (int y = 0; y < std::min(H, BackBmp.height); ++y) {
        std::copy_n(BackBmp.pixels.begin() + static_cast<std::ptrdiff_t>(y) * BackBmp.width,
                    std::min(W, BackBmp.width), VisBuff.pixels.begin() + static_cast<std::ptrdiff_t>(y) * W);
      }
    }
  }

  const std::int64_t baseline = std::int64_t{Y} + H;
  for (int i = 0; i < kColumns; ++i) {
    // A resolution that reaches past the buffer reads silence rather than foreign memory.
    const std::int64_t index = 5 + std::int64_t{i} * DrawRes;
    int v = index >= 0 && index < static_cast<std::int64_t>(FFTData.size())
                ? ColumnValue(FFTData[static_cast<std::size_t>(index)])
                : 0;
    if (v > SpecHeight) v = SpecHeight;

    FFTPeacks[i] = v >= FFTPeacks[i] ? v : Saturate(std::int64_t{FFTPeacks[i]} - PeakFall);
    FFTFallOff[i] = v >= FFTFallOff[i] ? v : Saturate(std::int64_t{FFTFallOff[i]} - LineFall);
    // Below the baseline: back to zero, so neither is ever negative.
    if (FFTPeacks[i] < 0) FFTPeacks[i] = 0;
    if (FFTFallOff[i] < 0) FFTFallOff[i] = 0;

    const std::int64_t P = FFTPeacks[i];
    const std::int64_t F = FFTFallOff[i];
    if (DrawType == 0) {
      const std::int64_t x = std::int64_t{X} + i;
      canvas.Line(x, baseline, x, baseline - F, PenColor);
      if (ShowPeak) canvas.SetPixel(x, baseline - P, PenColor);
    } else if (DrawType == 1) {
      const std::int64_t L = std::int64_t{X} + std::int64_t{i} * (std::int64_t{ColWidth} + 1);
      if (ShowPeak) canvas.Line(L, baseline - P, L + ColWidth, baseline - P, PeakColor);
      canvas.Rectangle(L, baseline - F, L + ColWidth, baseline, PenColor, PenColor);
    }
  }

  if (HWND != nullptr) HWND->CopyFrame(VisBuff.pixels.data(), W, H);
}

int TSpectrum::FrameWidth() const {
  return VisBuff.width;
}
int TSpectrum::FrameHeight() const {
  return VisBuff.height;
}

TColor TSpectrum::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= VisBuff.width || y >= VisBuff.height)
    throw std::out_of_range("pixel outside the frame");
  return FromPixel(VisBuff.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(VisBuff.width) +
                                  static_cast<std::size_t>(x)]);
}

const std::uint32_t* TSpectrum::FramePixels() const {
  return VisBuff.pixels.data();
}

}  // namespace orvanta
