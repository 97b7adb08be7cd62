#pragma once
// The program as a user gets it: `cmake --install` of the build into a folder of its own,
// owned by the unprivileged test user, with the settings file written beside it.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "process.h"
#include "test_user.h"

namespace orvanta::testing {

// Installs the program's component of `buildDir` into `folder`; the installed executable.
inline std::filesystem::path InstallProgram(const std::string& cmake, const std::filesystem::path& buildDir,
                                            const std::filesystem::path& folder) {
  const RunResult installed = runProcess({.argv = {cmake, "--install", buildDir.string(), "--prefix",
                                                   folder.string(), "--component", "Orvanta"}},
                                         std::chrono::seconds(60));
  if (!installed.ok()) throw std::runtime_error("cmake --install failed\n" + installed.out + installed.err);
  // A user installs into a folder of their own, where the program may write its settings.
  TestUser::get().giveOwnership(folder);
  return folder / "Orvanta";
}

}  // namespace orvanta::testing
