/*
 * Builds the comparison key for a station name in two stages: the settings file's own fold first,
 * then a table that widens the result to full case folding. StationNameKey decodes the folded text
 * one code point at a time, asks FullFolding for a replacement, and appends either that or the
 * code point itself. The table is constant, so lookups share no mutable state. Its rows are keyed
 * on letters as they stand after the first stage, so the two stages cannot be swapped.
 */
#include "settings/station_name_key.h"

#include <algorithm>
#include <iterator>

#include "platform/utf_text.h"
#include "settings/settings_file.h"

namespace orvanta {
namespace {

// One row: a code point and the text that takes its place in the key. The replacement is appended
// as it stands and is not looked up again, so a row must hold the final form: 0xFB03 gives all of
// "ffi", not the ligature 0xFB00 followed by "i".
struct Folding {
  // Rows must ascend by this value without repeats, because FullFolding searches by halving and
  // could miss a row that is out of order.
  char32_t from;
  const char* to;  // UTF-8
};

// Every letter the file's fold can give whose full case folding differs from it (from the
// Unicode case folding data, C + F entries): Cherokee small letters fold to capitals,
// Greek and ligatures to two or three letters, ß to "ss", final sigma to sigma.
constexpr Folding kFoldings[] = {
    {0x00B5, "\xCE\xBC"},
    {0x00DF, "\x73\x73"},
    {0x0149, "\xCA\xBC\x6E"},
    {0x017F, "\x73"},
    {0x01F0, "\x6A\xCC\x8C"},
    {0x0345, "\xCE\xB9"},
    {0x0390, "\xCE\xB9\xCC\x88\xCC\x81"},
    {0x03B0, "\xCF\x85\xCC\x88\xCC\x81"},
    {0x03C2, "\xCF\x83"},
    {0x03D0, "\xCE\xB2"},
    {0x03D1, "\xCE\xB8"},
    {0x03D5, "\xCF\x86"},
    {0x03D6, "\xCF\x80"},
    {0x03F0, "\xCE\xBA"},
    {0x03F1, "\xCF\x81"},
    {0x03F5, "\xCE\xB5"},
    {0x0587, "\xD5\xA5\xD6\x82"},
    {0x13F8, "\xE1\x8F\xB0"},
    {0x13F9, "\xE1\x8F\xB1"},
    {0x13FA, "\xE1\x8F\xB2"},
    {0x13FB, "\xE1\x8F\xB3"},
    {0x13FC, "\xE1\x8F\xB4"},
    {0x13FD, "\xE1\x8F\xB5"},
    {0x1C80, "\xD0\xB2"},
    {0x1C81, "\xD0\xB4"},
    {0x1C82, "\xD0\xBE"},
    {0x1C83, "\xD1\x81"},
    {0x1C84, "\xD1\x82"},
    {0x1C85, "\xD1\x82"},
    {0x1C86, "\xD1\x8A"},
    {0x1C87, "\xD1\xA3"},
    {0x1C88, "\xEA\x99\x8B"},
    {0x1E96, "\x68\xCC\xB1"},
    {0x1E97, "\x74\xCC\x88"},
    {0x1E98, "\x77\xCC\x8A"},
    {0x1E99, "\x79\xCC\x8A"},
    {0x1E9A, "\x61\xCA\xBE"},
    {0x1E9B, "\xE1\xB9\xA1"},
    {0x1F50, "\xCF\x85\xCC\x93"},
    {0x1F52, "\xCF\x85\xCC\x93\xCC\x80"},
    {0x1F54, "\xCF\x85\xCC\x93\xCC\x81"},
    {0x1F56, "\xCF\x85\xCC\x93\xCD\x82"},
    {0x1F80, "\xE1\xBC\x80\xCE\xB9"},
    {0x1F81, "\xE1\xBC\x81\xCE\xB9"},
    {0x1F82, "\xE1\xBC\x82\xCE\xB9"},
    {0x1F83, "\xE1\xBC\x83\xCE\xB9"},
    {0x1F84, "\xE1\xBC\x84\xCE\xB9"},
    {0x1F85, "\xE1\xBC\x85\xCE\xB9"},
    {0x1F86, "\xE1\xBC\x86\xCE\xB9"},
    {0x1F87, "\xE1\xBC\x87\xCE\xB9"},
    {0x1F90, "\xE1\xBC\xA0\xCE\xB9"},
    {0x1F91, "\xE1\xBC\xA1\xCE\xB9"},
    {0x1F92, "\xE1\xBC\xA2\xCE\xB9"},
    {0x1F93, "\xE1\xBC\xA3\xCE\xB9"},
    {0x1F94, "\xE1\xBC\xA4\xCE\xB9"},
    {0x1F95, "\xE1\xBC\xA5\xCE\xB9"},
    {0x1F96, "\xE1\xBC\xA6\xCE\xB9"},
    {0x1F97, "\xE1\xBC\xA7\xCE\xB9"},
    {0x1FA0, "\xE1\xBD\xA0\xCE\xB9"},
    {0x1FA1, "\xE1\xBD\xA1\xCE\xB9"},
    {0x1FA2, "\xE1\xBD\xA2\xCE\xB9"},
    {0x1FA3, "\xE1\xBD\xA3\xCE\xB9"},
    {0x1FA4, "\xE1\xBD\xA4\xCE\xB9"},
    {0x1FA5, "\xE1\xBD\xA5\xCE\xB9"},
    {0x1FA6, "\xE1\xBD\xA6\xCE\xB9"},
    {0x1FA7, "\xE1\xBD\xA7\xCE\xB9"},
    {0x1FB2, "\xE1\xBD\xB0\xCE\xB9"},
    {0x1FB3, "\xCE\xB1\xCE\xB9"},
    {0x1FB4, "\xCE\xAC\xCE\xB9"},
    {0x1FB6, "\xCE\xB1\xCD\x82"},
    {0x1FB7, "\xCE\xB1\xCD\x82\xCE\xB9"},
    {0x1FBE, "\xCE\xB9"},
    {0x1FC2, "\xE1\xBD\xB4\xCE\xB9"},
    {0x1FC3, "\xCE\xB7\xCE\xB9"},
    {0x1FC4, "\xCE\xAE\xCE\xB9"},
    {0x1FC6, "\xCE\xB7\xCD\x82"},
    {0x1FC7, "\xCE\xB7\xCD\x82\xCE\xB9"},
    {0x1FD2, "\xCE\xB9\xCC\x88\xCC\x80"},
    {0x1FD3, "\xCE\xB9\xCC\x88\xCC\x81"},
    {0x1FD6, "\xCE\xB9\xCD\x82"},
    {0x1FD7, "\xCE\xB9\xCC\x88\xCD\x82"},
    {0x1FE2, "\xCF\x85\xCC\x88\xCC\x80"},
    {0x1FE3, "\xCF\x85\xCC\x88\xCC\x81"},
    {0x1FE4, "\xCF\x81\xCC\x93"},
    {0x1FE6, "\xCF\x85\xCD\x82"},
    {0x1FE7, "\xCF\x85\xCC\x88\xCD\x82"},
    {0x1FF2, "\xE1\xBD\xBC\xCE\xB9"},
    {0x1FF3, "\xCF\x89\xCE\xB9"},
    {0x1FF4, "\xCF\x8E\xCE\xB9"},
    {0x1FF6, "\xCF\x89\xCD\x82"},
    {0x1FF7, "\xCF\x89\xCD\x82\xCE\xB9"},
    {0xAB70, "\xE1\x8E\xA0"},
    {0xAB71, "\xE1\x8E\xA1"},
    {0xAB72, "\xE1\x8E\xA2"},
    {0xAB73, "\xE1\x8E\xA3"},
    {0xAB74, "\xE1\x8E\xA4"},
    {0xAB75, "\xE1\x8E\xA5"},
    {0xAB76, "\xE1\x8E\xA6"},
    {0xAB77, "\xE1\x8E\xA7"},
    {0xAB78, "\xE1\x8E\xA8"},
    {0xAB79, "\xE1\x8E\xA9"},
    {0xAB7A, "\xE1\x8E\xAA"},
    {0xAB7B, "\xE1\x8E\xAB"},
    {0xAB7C, "\xE1\x8E\xAC"},
    {0xAB7D, "\xE1\x8E\xAD"},
    {0xAB7E, "\xE1\x8E\xAE"},
    {0xAB7F, "\xE1\x8E\xAF"},
    {0xAB80, "\xE1\x8E\xB0"},
    {0xAB81, "\xE1\x8E\xB1"},
    {0xAB82, "\xE1\x8E\xB2"},
    {0xAB83, "\xE1\x8E\xB3"},
    {0xAB84, "\xE1\x8E\xB4"},
    {0xAB85, "\xE1\x8E\xB5"},
    {0xAB86, "\xE1\x8E\xB6"},
    {0xAB87, "\xE1\x8E\xB7"},
    {0xAB88, "\xE1\x8E\xB8"},
    {0xAB89, "\xE1\x8E\xB9"},
    {0xAB8A, "\xE1\x8E\xBA"},
    {0xAB8B, "\xE1\x8E\xBB"},
    {0xAB8C, "\xE1\x8E\xBC"},
    {0xAB8D, "\xE1\x8E\xBD"},
    {0xAB8E, "\xE1\x8E\xBE"},
    {0xAB8F, "\xE1\x8E\xBF"},
    {0xAB90, "\xE1\x8F\x80"},
    {0xAB91, "\xE1\x8F\x81"},
    {0xAB92, "\xE1\x8F\x82"},
    {0xAB93, "\xE1\x8F\x83"},
    {0xAB94, "\xE1\x8F\x84"},
    {0xAB95, "\xE1\x8F\x85"},
    {0xAB96, "\xE1\x8F\x86"},
    {0xAB97, "\xE1\x8F\x87"},
    {0xAB98, "\xE1\x8F\x88"},
    {0xAB99, "\xE1\x8F\x89"},
    {0xAB9A, "\xE1\x8F\x8A"},
    {0xAB9B, "\xE1\x8F\x8B"},
    {0xAB9C, "\xE1\x8F\x8C"},
    {0xAB9D, "\xE1\x8F\x8D"},
    {0xAB9E, "\xE1\x8F\x8E"},
    {0xAB9F, "\xE1\x8F\x8F"},
    {0xABA0, "\xE1\x8F\x90"},
    {0xABA1, "\xE1\x8F\x91"},
    {0xABA2, "\xE1\x8F\x92"},
    {0xABA3, "\xE1\x8F\x93"},
    {0xABA4, "\xE1\x8F\x94"},
    {0xABA5, "\xE1\x8F\x95"},
    {0xABA6, "\xE1\x8F\x96"},
    {0xABA7, "\xE1\x8F\x97"},
    {0xABA8, "\xE1\x8F\x98"},
    {0xABA9, "\xE1\x8F\x99"},
    {0xABAA, "\xE1\x8F\x9A"},
    {0xABAB, "\xE1\x8F\x9B"},
    {0xABAC, "\xE1\x8F\x9C"},
    {0xABAD, "\xE1\x8F\x9D"},
    {0xABAE, "\xE1\x8F\x9E"},
    {0xABAF, "\xE1\x8F\x9F"},
    {0xABB0, "\xE1\x8F\xA0"},
    {0xABB1, "\xE1\x8F\xA1"},
    {0xABB2, "\xE1\x8F\xA2"},
    {0xABB3, "\xE1\x8F\xA3"},
    {0xABB4, "\xE1\x8F\xA4"},
    {0xABB5, "\xE1\x8F\xA5"},
    {0xABB6, "\xE1\x8F\xA6"},
    {0xABB7, "\xE1\x8F\xA7"},
    {0xABB8, "\xE1\x8F\xA8"},
    {0xABB9, "\xE1\x8F\xA9"},
    {0xABBA, "\xE1\x8F\xAA"},
    {0xABBB, "\xE1\x8F\xAB"},
    {0xABBC, "\xE1\x8F\xAC"},
    {0xABBD, "\xE1\x8F\xAD"},
    {0xABBE, "\xE1\x8F\xAE"},
    {0xABBF, "\xE1\x8F\xAF"},
    {0xFB00, "\x66\x66"},
    {0xFB01, "\x66\x69"},
    {0xFB02, "\x66\x6C"},
    {0xFB03, "\x66\x66\x69"},
    {0xFB04, "\x66\x66\x6C"},
    {0xFB05, "\x73\x74"},
    {0xFB06, "\x73\x74"},
    {0xFB13, "\xD5\xB4\xD5\xB6"},
    {0xFB14, "\xD5\xB4\xD5\xA5"},
    {0xFB15, "\xD5\xB4\xD5\xAB"},
    {0xFB16, "\xD5\xBE\xD5\xB6"},
    {0xFB17, "\xD5\xB4\xD5\xAD"},
};

// Dropped by StationNameKey when the key so far ends in "i", and kept after any other letter. The
// test looks at one byte, which is enough because an ASCII value cannot be part of a longer UTF-8
// sequence. Dropping leaves the "i" last, so a second dot straight after the first goes too. At
// the start of a name the key is still empty, and back() must not be called on it.
constexpr char32_t kCombiningDotAbove = 0x0307;

// Returns the replacement text for cp, or nullptr when the letter has no row and stays as it is.
// The pointer is to a string literal, so the caller does not free it.
const char* FullFolding(char32_t cp) noexcept {
  const auto* end = std::end(kFoldings);
  // Stops at the first row not below cp, which is either a match or just the next higher row:
  // 0x00DF stops at its own row, 0x00E0 at 0x0149.
  const auto* it =
      std::lower_bound(std::begin(kFoldings), end, cp, [](const Folding& f, char32_t c) { return f.from < c; });
  // The end test must come first: a cp above the last row, 0xFB17, leaves the iterator one past
  // the array, where nothing may be read. The equality test then turns away a mere neighbour, so
  // 0x00E0 gives nullptr.
  return it != end && it->from == cp ? it->to : nullptr;
}

}  // namespace

std::string StationNameKey(std::string_view name) {
  // From here on only the folded text is used, never the name itself. That is what guarantees
  // equal keys for names with equal file folds.
  const std::string fileFold = SettingsFile::FoldName(name);
  std::string key;
  // A starting size, not a limit: 0x0390 takes two bytes in UTF-8 and its replacement six, so the
  // key can outgrow it.
  key.reserve(fileFold.size());
  std::size_t pos = 0;
  while (pos < fileFold.size()) {
    // Nothing else in the loop moves pos, so the loop relies on this call to advance it, on
    // malformed bytes as well.
    const char32_t cp = DecodeUtf8Char(fileFold, pos);
    // Tested before the other branches so that the error marker is never looked up or encoded as
    // if it were a letter.
    if (cp == kInvalidUtf8) {
      // Each failed decode adds the same character whatever the bytes were, so names that differ
      // only in malformed bytes can share a key.
      AppendUtf8(key, kReplacementChar);
    } else if (cp == kCombiningDotAbove && !key.empty() && key.back() == 'i') {
      // "İ" folds to "i" + dot in full folding, to "i" in the file: both are "i" here.
    } else if (const char* to = FullFolding(cp)) {
      // One letter may become several: "straße" as the file's fold gives "strasse", the same key
      // as a fold that already reads "strasse".
      key += to;
    } else {
      AppendUtf8(key, cp);
    }
  }
  return key;
}

}  // namespace orvanta
