#pragma once
#include <string>

namespace orvanta {

// The running executable's full path as the system reports it (Linux: /proc/self/exe).
std::u16string ExecutablePath();

}  // namespace orvanta
