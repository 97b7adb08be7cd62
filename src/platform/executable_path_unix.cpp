#include <unistd.h>

#include <string>

#include "platform/executable_path.h"
#include "platform/utf_text.h"

namespace orvanta {

std::u16string ExecutablePath() {
  // readlink does not say whether it truncated: grow until the answer leaves room to spare.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // File names are bytes; the system's text encoding is UTF-8.
  return Utf8ToUtf16(buffer);
}

}  // namespace orvanta
