// The guard on Unix: an exclusive flock on a per-user lock file named after the guard name.
// The kernel drops the lock when the last descriptor closes, so a crashed or killed copy
// never leaves a stale guard behind.
#include "platform/instance_guard_unix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/instance_guard.h"
#include "platform/md5hex.h"
#include "platform/unique_fd.h"
#include "platform/utf_text.h"

namespace orvanta {

namespace {

using Fd = UniqueFd;

GuardResult Failure(const std::string& what, int error) {
  return {GuardStatus::Failed, what + ": " + std::strerror(error) + " (error " + std::to_string(error) + ")"};
}

// A folder that only this user can write to: ours, a real directory (not a symlink) and
// closed to group and others. Checked on the open descriptor, so nothing can swap it after.
bool IsPrivateFolder(int dirFd) {
  struct stat info {};
  return fstat(dirFd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

Fd OpenLockFolder(const char* runtimeDir, const std::string& fallbackDir, std::string& chosen) {
  if (runtimeDir != nullptr && runtimeDir[0] == '/') {
    Fd dir(OpenFolder(runtimeDir));
    if (dir.get() >= 0 && IsPrivateFolder(dir.get())) {
      chosen = runtimeDir;
      return dir;
    }
  }
  // The fallback usually lies in the shared /tmp: a folder someone else made there, or a
  // symlink planted in its place, is refused.
  chosen = fallbackDir;
  if (mkdir(chosen.c_str(), 0700) != 0 && errno != EEXIST) return Fd(-1);
  Fd dir(OpenFolder(chosen));
  if (dir.get() >= 0 && !IsPrivateFolder(dir.get())) {
    close(dir.release());
    errno = EPERM;
    return Fd(-1);
  }
  return dir;
}

}  // namespace

namespace detail {

std::string GuardLockFileName(std::u16string_view guardName) {
  // MD5Hex would turn every non-ASCII character into '?' and so merge names that differ
  // only there; the lock file is named from the name's full UTF-8 bytes instead.
  return "orvanta-guard-" + MD5HexOfBytes(Utf16ToUtf8(guardName)) + ".lock";
}

GuardResult AcquireInstanceGuardIn(std::u16string_view guardName, const char* runtimeDir,
                                   const std::string& fallbackDir) {
  std::string folder;
  const Fd dir = OpenLockFolder(runtimeDir, fallbackDir, folder);
  if (dir.get() < 0) {
    const int error = errno;
    return Failure("Cannot use the lock folder " + folder, error);
  }

  const std::string fileName = GuardLockFileName(guardName);
  // O_CLOEXEC: programs we start (the desktop's URL opener) must never inherit the lock.
  Fd lock(openat(dir.get(), fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() < 0) {
    const int error = errno;
    return Failure("Cannot open the lock file " + folder + "/" + fileName, error);
  }

  int rc = 0;
  do {
    rc = flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) return {GuardStatus::AlreadyRunning, {}};
    return Failure("Cannot lock " + folder + "/" + fileName, error);
  }
  // Held for the rest of the process's life on purpose: the kernel releases it at exit.
  static_cast<void>(lock.release());
  return {GuardStatus::Acquired, {}};
}

}  // namespace detail

GuardResult AcquireInstanceGuard(std::u16string_view guardName) {
  return detail::AcquireInstanceGuardIn(guardName, std::getenv("XDG_RUNTIME_DIR"),
                                        "/tmp/orvanta-" + std::to_string(geteuid()));
}

}  // namespace orvanta
