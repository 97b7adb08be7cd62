/*
 * Flattens a path into a name that can serve for a kernel object, where a backslash is special:
 * `C:\App\a.exe` gives `CAppaexe`.
 */
#include "platform/instance_guard.h"

namespace orvanta {

std::u16string GuardNameFromPath(std::u16string_view exePath) {
  constexpr std::size_t kMaxGuardName = 260;
  std::u16string name;
  name.reserve(exePath.size());
  for (char16_t c : exePath) {
    if (c != u'\\' && c != u':' && c != u'.') name += c;
  }
  if (name.size() > kMaxGuardName) name.resize(kMaxGuardName);
  return name;
}

}  // namespace orvanta
