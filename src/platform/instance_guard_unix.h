#pragma once
// The Unix guard with its folders spelled out, so tests can point it elsewhere.
#include <string>
#include <string_view>

#include "platform/instance_guard.h"

namespace orvanta::detail {

// Lock files go to `runtimeDir` when it is usable (absolute, a real folder of this user
// that group and others cannot write), else to `fallbackDir`, which is created 0700 and
// refused unless it passes the same checks. `runtimeDir` may be null.
GuardResult AcquireInstanceGuardIn(std::u16string_view guardName, const char* runtimeDir,
                                   const std::string& fallbackDir);

// "orvanta-guard-" + MD5 of the name's UTF-8 bytes + ".lock".
std::string GuardLockFileName(std::u16string_view guardName);

}  // namespace orvanta::detail
