#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "process.h"

namespace orvanta::testing {

// The unprivileged account that daemons refusing root (PulseAudio) and the program
// under test run as. As root it is "orvanta-test", created with useradd when
// missing; as any other user it is that user itself.
class TestUser {
 public:
  static constexpr const char* kName = "orvanta-test";

  static const TestUser& get();

  const std::string& name() const noexcept { return name_; }
  uid_t uid() const noexcept { return uid_; }
  gid_t gid() const noexcept { return gid_; }
  // True when the tests already run as this user: spawn without uid/gid then.
  bool isSelf() const noexcept { return isSelf_; }

  // Makes a child run as this user (sets uid/gid unless the tests already are it).
  void applyTo(SpawnOptions& options) const;
  // Makes the user own `path` (recursively) so that it can write there; no-op when self.
  void giveOwnership(const std::filesystem::path& path) const;

 private:
  TestUser(std::string name, uid_t uid, gid_t gid, bool isSelf);

  std::string name_;
  uid_t uid_;
  gid_t gid_;
  bool isSelf_;
};

// The uid/gid of a named system account (for example "icecast2"), if it exists.
bool lookupUser(const std::string& name, uid_t& uid, gid_t& gid);

}  // namespace orvanta::testing
