#pragma once
// TSpectrum: one frame of a 129-column spectrum analyser with falling column tops and
// peaks, drawn into a pixel buffer of its own and copied to a target in one block.
#include <array>
#include <cstdint>
#include <vector>

namespace orvanta {

using TFFTData = std::array<float, 513>;
using TColor = std::uint32_t;  // 0x00BBGGRR, red in the low byte

// Where a finished frame goes (the UI hands a paint box's surface).
class TSpectrumTarget {
 public:
  virtual ~TSpectrumTarget() = default;
  // `argb32`: width × height pixels, rows top to bottom, each pixel 0xFFRRGGBB.
  virtual void CopyFrame(const std::uint32_t* argb32, int width, int height) = 0;
};

class TSpectrum {
 public:
  static constexpr int kColumns = 129;

  TSpectrum(int Width, int Height);

  // Draws one frame from `FFTData` (taken by value) and copies it to `HWND` (may be null).
  void Draw(TSpectrumTarget* HWND, TFFTData FFTData, int X, int Y);

  // Properties: each reads and writes its field directly.
  TColor BackColor() const { return BkgColor; }
  void SetBackColor(TColor v) { BkgColor = v; }
  int Height() const { return SpecHeight; }
  void SetHeight(int v) { SpecHeight = v; }
  int Width() const { return ColWidth; }
  void SetWidth(int v) { ColWidth = v; }
  TColor Pen() const { return PenColor; }
  void SetPen(TColor v) { PenColor = v; }
  TColor Peak() const { return PeakColor; }
  void SetPeak(TColor v) { PeakColor = v; }
  int Mode() const { return DrawType; }
  void SetMode(int v) { DrawType = v; }
  int Res() const { return DrawRes; }
  void SetRes(int v) { DrawRes = v; }
  bool FrameClear() const { return FrmClear; }
  void SetFrameClear(bool v) { FrmClear = v; }
  int PeakFallOff() const { return PeakFall; }
  void SetPeakFallOff(int v) { PeakFall = v; }
  int LineFallOff() const { return LineFall; }
  void SetLineFallOff(int v) { LineFall = v; }
  bool DrawPeak() const { return ShowPeak; }
  void SetDrawPeak(bool v) { ShowPeak = v; }

  // The frame buffer, for targets and tests.
  int FrameWidth() const;
  int FrameHeight() const;
  TColor PixelAt(int x, int y) const;        // 0x00BBGGRR
  const std::uint32_t* FramePixels() const;  // 0xFFRRGGBB rows
  const std::array<int, kColumns>& Peaks() const { return FFTPeacks; }
  const std::array<int, kColumns>& FallOff() const { return FFTFallOff; }

 private:
  struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
  };

  Bitmap VisBuff;
  Bitmap BackBmp;
  TColor BkgColor = 0;
  int SpecHeight = 100;
  TColor PenColor = 0xFFFFFF;
  TColor PeakColor = 0x00FFFF;
  int DrawType = 0;
  int DrawRes = 1;
  bool FrmClear = true;
  bool UseBkg = false;
  int PeakFall = 1;
  int LineFall = 3;
  int ColWidth = 5;
  bool ShowPeak = true;
  std::array<int, kColumns> FFTPeacks{};
  std::array<int, kColumns> FFTFallOff{};
};

}  // namespace orvanta
