#pragma once
// UniqueFd: owns a POSIX file descriptor and closes it unless it was handed over.
#include <unistd.h>

namespace orvanta {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&&) = delete;

  int get() const noexcept { return fd_; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close (the last chance to hear of a write error) worked.
  bool Close() noexcept { return ::close(release()) == 0; }

 private:
  int fd_;
};

}  // namespace orvanta
