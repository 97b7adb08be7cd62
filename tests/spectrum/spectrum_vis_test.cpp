#include "spectrum/spectrum_vis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvanta {
namespace {

constexpr TColor kBack = 0x50AF4C;  // R 76, G 175, B 80
constexpr TColor kPen = 0x327D2E;   // R 46, G 125, B 50
constexpr TColor kPeak = 0x00FFFF;  // yellow, the default peak colour

// The magnitude that gives column value v (|m| × 500 truncated).
float Magnitude(int v) {
  return static_cast<float>(v) / 500.0f + 0.0001f;
}

// A buffer whose columns 0, 1, 2, ... (elements 5, 6, 7, ... at resolution 1) hold the values.
TFFTData Columns(const std::vector<int>& values) {
  TFFTData data{};
  for (std::size_t i = 0; i < values.size(); ++i) data[5 + i] = Magnitude(values[i]);
  return data;
}

// The frame as text, one string per row: '.' background, '#' pen, '^' peak colour, '?' other.
std::vector<std::string> Picture(const TSpectrum& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.FrameHeight(); ++y) {
    std::string row;
    for (int x = 0; x < s.FrameWidth(); ++x) {
      const TColor c = s.PixelAt(x, y);
      row += c == kBack ? '.' : c == kPen ? '#' : c == kPeak ? '^' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TSpectrum Renderer(int width, int height, int mode) {
  TSpectrum s(width, height);
  s.SetBackColor(kBack);
  s.SetPen(kPen);
  s.SetMode(mode);
  return s;
}

// Keeps what the renderer hands over.
class RecordingTarget : public TSpectrumTarget {
 public:
  void CopyFrame(const std::uint32_t* argb32, int frameWidth, int frameHeight) override {
    ++copies;
    width = frameWidth;
    height = frameHeight;
    pixels.assign(argb32,
                  argb32 + static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight));
  }
  int copies = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

TEST(TSpectrum, CreateSetsTheDocumentedValues) {
  const TSpectrum s(34, 25);
  EXPECT_EQ(s.FrameWidth(), 34);
  EXPECT_EQ(s.FrameHeight(), 25);
  EXPECT_EQ(s.BackColor(), 0u);
  EXPECT_EQ(s.Height(), 100);
  EXPECT_EQ(s.Pen(), 0xFFFFFFu);
  EXPECT_EQ(s.Peak(), 0x00FFFFu);
  EXPECT_EQ(s.Mode(), 0);
  EXPECT_EQ(s.Res(), 1);
  EXPECT_TRUE(s.FrameClear());
  EXPECT_EQ(s.PeakFallOff(), 1);
  EXPECT_EQ(s.LineFallOff(), 3);
  EXPECT_EQ(s.Width(), 5);
  EXPECT_TRUE(s.DrawPeak());
  for (int i = 0; i < TSpectrum::kColumns; ++i) {
    EXPECT_EQ(s.Peaks()[i], 0);
    EXPECT_EQ(s.FallOff()[i], 0);
  }
}

TEST(TSpectrum, ZerosGiveABackgroundFrameAndTheTargetGetsIt) {
  TSpectrum s = Renderer(34, 34, 0);
  RecordingTarget target;
  s.Draw(&target, TFFTData{}, 1, 1);
  EXPECT_EQ(target.copies, 1);
  ASSERT_EQ(target.width, 34);
  ASSERT_EQ(target.height, 34);
  // 0x00BBGGRR 0x50AF4C is R 0x4C, G 0xAF, B 0x50: an opaque 0xFF4CAF50 pixel.
  for (std::uint32_t p : target.pixels) ASSERT_EQ(p, 0xFF4CAF50u);
  for (const std::string& row : Picture(s)) EXPECT_EQ(row, std::string(34, '.'));
  s.Draw(nullptr, TFFTData{}, 1, 1);  // no target: drawn all the same
}

TEST(TSpectrum, ColumnValues) {
  const struct {
    float magnitude;
    int value;
  } cases[] = {{0.15f, 75},
               {0.0019f, 0},
               {0.002f, 1},
               {0.2f, 100},
               {0.5f, 100},
               {1e9f, 100},
               {-0.1f, 50},
               {-0.0019f, 0},
               {std::numeric_limits<float>::infinity(), 100},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    TSpectrum s(10, 10);
    TFFTData data{};
    data[5] = c.magnitude;
    s.Draw(nullptr, data, 0, 0);
    EXPECT_EQ(s.FallOff()[0], c.value) << c.magnitude;
    EXPECT_EQ(s.Peaks()[0], c.value) << c.magnitude;
  }
}

TEST(TSpectrum, FallOffAndPeakSequences) {
  TSpectrum s = Renderer(3, 100, 0);
  TFFTData loud{};
  loud[5] = 0.15f;  // 75
  s.Draw(nullptr, loud, 0, 0);
  ASSERT_EQ(s.FallOff()[0], 75);
  ASSERT_EQ(s.Peaks()[0], 75);
  std::vector<int> tops;
  std::vector<int> peaks;
  for (int frame = 1; frame <= 76; ++frame) {
    s.Draw(nullptr, TFFTData{}, 0, 0);
    tops.push_back(s.FallOff()[0]);
    peaks.push_back(s.Peaks()[0]);
    // The picture follows the state: the line covers rows 100 down to 101 - F (row 100 is
    // outside), the peak pixel sits on row 100 - P.
    const int F = tops.back();
    const int P = peaks.back();
    for (int y = 0; y < 100; ++y) {
      const bool pen = y > 100 - F || y == 100 - P;
      ASSERT_EQ(s.PixelAt(0, y), pen ? kPen : kBack) << "frame " << frame << " row " << y;
    }
  }
  for (int frame = 1; frame <= 76; ++frame) {
    EXPECT_EQ(tops[frame - 1], std::max(75 - 3 * frame, 0)) << frame;
    EXPECT_EQ(peaks[frame - 1], std::max(75 - frame, 0)) << frame;
  }
  EXPECT_EQ(tops[23], 3);  // 75, 72, ... 3, then 0 after 25 frames
  EXPECT_EQ(tops[24], 0);
  EXPECT_EQ(peaks[73], 1);
  EXPECT_EQ(peaks[74], 0);  // 74, 73, ... 0 after 75 frames
}

TEST(TSpectrum, RisesAtOnceAndUndershootsOneFrame) {
  TSpectrum s(3, 100);
  const std::vector<std::pair<int, std::pair<int, int>>> steps = {
      // value fed -> (column top, peak) after the frame
      {50, {50, 50}}, {49, {47, 49}}, {49, {49, 49}}, {1, {46, 48}}, {60, {60, 60}}, {0, {57, 59}},
  };
  for (const auto& [value, expected] : steps) {
    s.Draw(nullptr, Columns({value}), 0, 0);
    EXPECT_EQ(s.FallOff()[0], expected.first) << "fed " << value;
    EXPECT_EQ(s.Peaks()[0], expected.second) << "fed " << value;
  }
  // A top at 1 falls by 3 to -2 and is put back to 0 in the same frame.
  TSpectrum low(3, 10);
  low.Draw(nullptr, Columns({1}), 0, 0);
  low.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(low.FallOff()[0], 0);
  EXPECT_EQ(low.Peaks()[0], 0);
}

TEST(TSpectrum, LinesModePixels) {
  TSpectrum s = Renderer(6, 5, 0);
  s.Draw(nullptr, Columns({3, 0, 10, 1, 5, 2, 100}), 0, 0);
  // A line covers rows H down to H - F + 1 (row H lies outside); the peak pixel sits on row
  // H - P, here right above the line. Column 6 is off the right edge.
  EXPECT_EQ(Picture(s), (std::vector<std::string>{
                            "..#.#.",
                            "..#.#.",
                            "#.#.#.",
                            "#.#.##",
                            "#.####",
                        }));
  // Next frame, silence: tops 0 0 7 0 2 0 and peaks 2 0 9 0 4 1, peaks as single pixels.
  s.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(Picture(s), (std::vector<std::string>{
                            "..#...",
                            "..#.#.",
                            "..#...",
                            "#.#...",
                            "..#.##",
                        }));
  // With an offset of 1, 1 everything moves right and down, and the frame still starts at 0, 0.
  TSpectrum offset = Renderer(6, 5, 0);
  offset.Draw(nullptr, Columns({3, 0, 10, 1, 5, 2, 100}), 1, 1);
  EXPECT_EQ(Picture(offset), (std::vector<std::string>{
                                 "...#..",
                                 "...#.#",
                                 "...#.#",
                                 ".#.#.#",
                                 ".#.#.#",
                             }));
  // Without peaks only the lines remain.
  TSpectrum noPeaks = Renderer(6, 5, 0);
  noPeaks.SetDrawPeak(false);
  noPeaks.Draw(nullptr, Columns({3, 0, 10, 1, 5, 2, 100}), 0, 0);
  noPeaks.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(Picture(noPeaks), (std::vector<std::string>{
                                  "..#...",
                                  "..#...",
                                  "..#...",
                                  "..#...",
                                  "..#.#.",
                              }));
}

TEST(TSpectrum, BarsModePixels) {
  TSpectrum s = Renderer(9, 6, 1);
  s.SetWidth(2);  // bars 2 wide, pitch 3
  s.Draw(nullptr, Columns({4, 1, 6}), 0, 0);
  // The peak line sits on the bar's top row and is covered by the bar drawn after it.
  EXPECT_EQ(Picture(s), (std::vector<std::string>{
                            "......##.",
                            "......##.",
                            "##....##.",
                            "##....##.",
                            "##....##.",
                            "##.##.##.",
                        }));
  s.Draw(nullptr, TFFTData{}, 0, 0);  // tops 1, 0, 3; peaks 3, 0, 5
  EXPECT_EQ(Picture(s), (std::vector<std::string>{
                            ".........",
                            "......^^.",
                            ".........",
                            "^^....##.",
                            "......##.",
                            "##....##.",
                        }));
  // Peaks off: bars alone.
  s.SetDrawPeak(false);
  s.Draw(nullptr, TFFTData{}, 0, 0);  // tops 0, 0, 0; peaks 2, 0, 4
  for (const std::string& row : Picture(s)) EXPECT_EQ(row, ".........");
  // Offsets move the bars, clipped at the frame's edge.
  TSpectrum moved = Renderer(9, 6, 1);
  moved.SetWidth(2);
  moved.Draw(nullptr, Columns({4, 1, 6}), 2, -1);
  EXPECT_EQ(Picture(moved), (std::vector<std::string>{
                                "........#",
                                "..##....#",
                                "..##....#",
                                "..##....#",
                                "..##.##.#",
                                ".........",
                            }));
}

TEST(TSpectrum, OtherModesDrawNothingButKeepTheState) {
  TSpectrum s = Renderer(6, 5, 2);
  s.Draw(nullptr, Columns({3, 0, 10}), 0, 0);
  for (const std::string& row : Picture(s)) EXPECT_EQ(row, "......");
  EXPECT_EQ(s.FallOff()[2], 10);
  s.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(s.FallOff()[2], 7);
  EXPECT_EQ(s.Peaks()[2], 9);
  s.SetMode(0);  // switching back shows the current state
  s.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(s.FallOff()[2], 4);
  EXPECT_EQ(s.Peaks()[2], 8);  // off the top
  EXPECT_EQ(Picture(s), (std::vector<std::string>{
                            "......",
                            "......",
                            "..#...",
                            "..#...",
                            "#.#...",
                        }));
}

TEST(TSpectrum, WithoutClearingFramesPaintOverEachOther) {
  TSpectrum s = Renderer(4, 4, 0);
  s.SetFrameClear(false);
  s.Draw(nullptr, Columns({4}), 0, 0);  // the bitmap starts black, not background
  s.SetBackColor(kPen);                 // not used without clearing
  s.Draw(nullptr, TFFTData{}, 0, 0);
  EXPECT_EQ(s.PixelAt(0, 0), kPen);  // the old top stays although the column fell to 1
  EXPECT_EQ(s.FallOff()[0], 1);
  EXPECT_EQ(s.PixelAt(1, 0), 0u);
}

TEST(TSpectrum, ClippingAtTheDesignSizes) {
  const struct {
    int width;
    int height;
    int lastVisibleColumn;
  } sizes[] = {{34, 34, 32}, {71, 25, 69}};
  for (const auto& size : sizes) {
    TSpectrum s = Renderer(size.width, size.height, 0);
    TFFTData data{};
    for (int i = 0; i < TSpectrum::kColumns; ++i)
      data[5 + static_cast<std::size_t>(i)] = 0.2f;  // 100, taller than H
    s.Draw(nullptr, data, 1, 1);
    for (int x = 0; x < size.width; ++x) {
      // Column i lands on x = i + 1; x = 0 stays background, and so do columns past the edge.
      const bool drawn = x >= 1 && x - 1 <= size.lastVisibleColumn;
      for (int y = 0; y < size.height; ++y) {
        ASSERT_EQ(s.PixelAt(x, y), drawn ? kPen : kBack)
            << size.width << "x" << size.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(TSpectrum, ResolutionPicksTheBins) {
  TFFTData data{};
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = Magnitude(static_cast<int>(k % 90));
  const struct {
    int res;
    std::vector<std::pair<int, int>> columnValues;  // column -> value
  } cases[] = {
      {1, {{0, 5}, {1, 6}, {128, 133 % 90}}},
      {3, {{0, 5}, {1, 8}, {128, (5 + 384) % 90}}},
      {0, {{0, 5}, {64, 5}, {128, 5}}},
      // Beyond the buffer reads as silence instead of foreign memory.
      {4, {{0, 5}, {126, (5 + 504) % 90}, {127, 0}, {128, 0}}},
      {-1, {{0, 5}, {5, 0}, {6, 0}}},
  };
  for (const auto& c : cases) {
    TSpectrum s(1, 1);
    s.SetRes(c.res);
    s.Draw(nullptr, data, 0, 0);
    for (const auto& [column, value] : c.columnValues)
      EXPECT_EQ(s.FallOff()[column], value) << c.res << " " << column;
  }
}

TEST(TSpectrum, OddSettingsAndSizesAreHarmless) {
  TFFTData data{};
  data.fill(0.2f);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 3}, {1, 1}, {300, 2}}) {
    TSpectrum s = Renderer(w, h, 1);
    s.SetWidth(-3);
    s.SetHeight(std::numeric_limits<int>::max());
    s.SetLineFallOff(std::numeric_limits<int>::min());
    s.SetPeakFallOff(std::numeric_limits<int>::max());
    RecordingTarget target;
    s.Draw(&target, data, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    s.Draw(&target, TFFTData{}, -1000, 1000);
    EXPECT_EQ(target.copies, 2);
    EXPECT_EQ(target.width, std::max(w, 0));
    for (int i = 0; i < TSpectrum::kColumns; ++i) {
      EXPECT_GE(s.FallOff()[i], 0);
      EXPECT_GE(s.Peaks()[i], 0);
    }
  }
}

}  // namespace
}  // namespace orvanta
