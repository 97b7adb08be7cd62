// The recorder's file names: from any station name or metadata block, a name the file
// system takes on every system a recording is copied to, never a way out of the folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/utf_text.h"
#include "recording/stream_recorder.h"

using orvanta::StreamRecorder;

namespace {

void CheckName(std::string_view from) {
  const std::string name = StreamRecorder::SafeName(from);
  FUZZ_CHECK(!name.empty());
  FUZZ_CHECK(name.size() <= 255);  // the longest file name common file systems take
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(name.front() != ' ' && name.front() != '.' && name.back() != ' ' && name.back() != '.');
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 0x20 && u != 0x7F);
    FUZZ_CHECK(std::strchr("/\\:*?\"<>|", c) == nullptr);
  }
  // Never half a character: well-formed text stays well-formed.
  if (orvanta::IsValidUtf8(from)) FUZZ_CHECK(orvanta::IsValidUtf8(name));
  FUZZ_CHECK(StreamRecorder::SafeName(name) == name);  // already safe: kept
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckName(input);  // a station name
  const std::string title = StreamRecorder::TitleOf(input);  // a metadata block
  FUZZ_CHECK(orvanta::IsValidUtf8(title));
  if (!title.empty()) CheckName(title);
  static_cast<void>(StreamRecorder::ExtensionFor(input.substr(0, 64)));
  return 0;
}
