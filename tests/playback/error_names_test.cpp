/*
 * Checks how engine error codes become names and how a name is joined to a caller's message. Fixed
 * examples pin single codes, and a walk over kEngineErrors compares the lookup with the list
 * itself. Codes the list lacks, negative ones included, must read as BASS_ERROR_UNKNOWN.
 */
#include "playback/error_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "engine/errors.h"

namespace orvanta {
namespace {

TEST(AudioErrorName, NamedCodes) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{0, "BASS_OK"},           {1, "BASS_ERROR_MEM"},      {2, "BASS_ERROR_FILEOPEN"},
               {10, "BASS_ERROR_SSL"},   {14, "BASS_ERROR_ALREADY"}, {18, "BASS_ERROR_NOCHAN"},
               {27, "BASS_ERROR_NOTFILE"}, {29, "BASS_ERROR_NOHW"},  {31, "BASS_ERROR_EMPTY"},
               {37, "BASS_ERROR_NOTAVAIL"}, {41, "BASS_ERROR_FILEFORM"}, {46, "BASS_ERROR_BUSY"}};
  for (const auto& c : cases) EXPECT_EQ(AudioErrorName(c.code), c.name) << c.code;
}

TEST(AudioErrorName, GapsAndOutOfRangeAreUnknown) {
  for (int code : {-1, -2, -1000, 11, 12, 13, 15, 16, 17, 26, 28, 30, 35, 36, 47, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(AudioErrorName(code), "BASS_ERROR_UNKNOWN") << code;
}

// The name table is made from the engine's one list of codes: every code in it reads back
// as its own name, so a code listed twice or out of order shows here.
TEST(AudioErrorName, EveryListedCodeReadsAsItsName) {
  std::set<std::string_view> names;
  // Starting at the lowest int lets the first code pass; after that each must exceed the one
  // before, so 5 followed by 5 or 4 fails.
  int previous = INT32_MIN;
  for (const auto& error : kEngineErrors) {
    EXPECT_GT(error.code, previous) << error.name;
    previous = error.code;
    EXPECT_TRUE(names.insert(error.name).second) << error.name;
    EXPECT_EQ(AudioErrorName(error.code), error.name) << error.code;
  }
  // Adding or removing a code means changing this count too.
  EXPECT_EQ(kEngineErrors.size(), 37u);
  EXPECT_EQ(AudioErrorName(BASS_ERROR_TIMEOUT), "BASS_ERROR_TIMEOUT");
  EXPECT_EQ(BASS_ERROR_TIMEOUT, 40);
  EXPECT_EQ(BASS_ERROR_ENDED, 45);
}

TEST(ComposeAudioErrorText, CallerTextThenCrLfThenName) {
  EXPECT_EQ(ComposeAudioErrorText(u"Error", 2), u"Error\r\n(error code: BASS_ERROR_FILEOPEN)");
  EXPECT_EQ(ComposeAudioErrorText(u"Error changing volume!", 0), u"Error changing volume!\r\n(error code: BASS_OK)");
  // An empty caller text still keeps the line break in front of the code.
  EXPECT_EQ(ComposeAudioErrorText(u"", 47), u"\r\n(error code: BASS_ERROR_UNKNOWN)");
}

}  // namespace
}  // namespace orvanta
