/*
 * Settles once per process which account tests hand to their children, then applies it to spawn
 * options and files. As root, the named account is looked up and created if absent; otherwise the
 * current user stands in. That choice is kept in isSelf_, which turns applyTo and giveOwnership
 * into no-ops, since a process without root rights could neither switch users nor give files away.
 */
#include "test_user.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "process.h"

namespace orvanta::testing {

bool lookupUser(const std::string& name, uid_t& uid, gid_t& gid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown name is reported as 0 with a null result, so both are checked; on false, uid and
  // gid keep their old values.
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return false;
  uid = found->pw_uid;
  gid = found->pw_gid;
  return true;
}

TestUser::TestUser(std::string name, uid_t uid, gid_t gid, bool isSelf)
    : name_(std::move(name)), uid_(uid), gid_(gid), isSelf_(isSelf) {}

const TestUser& TestUser::get() {
  // Built on the first call; if the lambda throws, the next call tries again.
  static const TestUser user = [] {
    if (::geteuid() != 0) {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* found = nullptr;
      ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
      // pw_name points into buffer, so the name must be copied before the lambda returns.
      return TestUser(found != nullptr ? found->pw_name : "self", ::geteuid(), ::getegid(), true);
    }
    uid_t uid = 0;
    gid_t gid = 0;
    // Test programs run in parallel (ctest -j) may race to create it; useradd then
    // fails on the lock or on the name, and the next look finds the account.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (lookupUser(kName, uid, gid)) return TestUser(kName, uid, gid, false);
      // The exit status is left unread: the look-up below decides, whichever process made the
      // account.
      runProcess({.argv = {"useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                           "/nonexistent", "--shell", "/usr/sbin/nologin", kName},
                  .env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}}});
      if (lookupUser(kName, uid, gid)) return TestUser(kName, uid, gid, false);
      // Pauses grow from 100 ms to 1050 ms, about 11.5 s over all 20 attempts.
      std::this_thread::sleep_for(std::chrono::milliseconds(100 + 50 * attempt));
    }
    throw std::runtime_error(std::string("cannot create the test user ") + kName);
  }();
  return user;
}

void TestUser::applyTo(SpawnOptions& options) const {
  if (isSelf_) return;
  options.uid = uid_;
  options.gid = gid_;
}

void TestUser::giveOwnership(const std::filesystem::path& path) const {
  if (isSelf_) return;
  // lchown changes a symbolic link itself, so a link's target outside the tree keeps its owner.
  auto own = [this](const std::filesystem::path& p) {
    if (::lchown(p.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown " + p.string());
  };
  own(path);
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) own(entry.path());
  }
}

}  // namespace orvanta::testing
