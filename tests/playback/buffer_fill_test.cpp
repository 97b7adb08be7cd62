#include "playback/buffer_fill.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvanta {
namespace {

struct FillCase {
  QWORD buffer;
  DWORD end;
  DWORD fill;
};

// Read as words in the test list.
void PrintTo(const FillCase& c, std::ostream* os) { *os << "buffer " << c.buffer << ", end " << c.end << " -> " << c.fill; }

class BufferFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(BufferFillTest, TruncatesBufferTimesHundredOverEnd) {
  const FillCase& c = GetParam();
  EXPECT_EQ(BufferFillPercent(c.buffer, c.end), c.fill);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferFillTest,
    ::testing::Values(FillCase{199, 200, 99}, FillCase{200, 200, 100}, FillCase{0, 200, 0},
                      FillCase{1, 3, 33}, FillCase{250, 100, 250},
                      // Not known yet: no division, nothing filled.
                      FillCase{50, 0, 0},
                      // The error value of BUFFER is -1 as a signed number: -100 / 50 = -2.
                      FillCase{~QWORD{0}, 50, 0xFFFFFFFEu}, FillCase{~QWORD{0}, 1000, 0},
                      // END is taken as unsigned 32-bit.
                      FillCase{0x80000000ull, 0x80000000u, 100},
                      // The quotient keeps only its low 32 bits.
                      FillCase{0x100000000ull, 1, 0}, FillCase{0x100000001ull, 1, 100}));

}  // namespace
}  // namespace orvanta
