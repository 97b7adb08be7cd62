#include "platform/autostart_unix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/config_home.h"
#include "platform/utf_text.h"
#include "platform/autostart.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// Owns a file descriptor for the length of a write.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Replaces `target` in one step, so a session starting meanwhile never reads half an entry.
bool ReplaceFile(const fs::path& target, std::string_view contents) {
  std::string tempName = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
  FileHandle file(::mkstemp(tempName.data()));
  if (file.get() < 0) return false;
  const bool written = WriteAll(file.get(), contents) && ::fchmod(file.get(), 0644) == 0 &&
                       ::fsync(file.get()) == 0 && file.close();
  if (!written || ::rename(tempName.c_str(), target.c_str()) != 0) {
    ::unlink(tempName.c_str());
    return false;
  }
  return true;
}

}  // namespace

fs::path AutostartFolder() {
  return ConfigHomeFolder() / "autostart";
}

fs::path AutostartEntryPath(std::u16string_view exePath) {
  return AutostartFolder() / (AutoRunValueName(exePath) + ".desktop");
}

std::string DesktopEntryExecValue(std::string_view path) {
  // Quoting of the Exec rules: inside double quotes, ", `, $ and \ take a backslash.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Then the key-file string escapes (applied before the quoting is read back), and %%
  // so that no part of the path is taken for a field code.
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      case '%':
        value += "%%";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string AutostartEntryText(std::string_view path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvanta\n"
         "Comment=Internet radio client\n"
         "Exec=" +
         DesktopEntryExecValue(path) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool IsAutoRunRegistered(std::u16string_view exePath) noexcept {
  try {
    std::error_code error;
    return fs::exists(fs::symlink_status(AutostartEntryPath(exePath), error));
  } catch (...) {
    return false;
  }
}

void RegisterAutoRun(std::u16string_view exePath) {
  const std::string name = AutoRunValueName(exePath);
  const fs::path entry = AutostartEntryPath(exePath);
  std::error_code error;
  // The autostart folder is created on demand, as for any XDG folder.
  fs::create_directories(entry.parent_path(), error);
  if (!ReplaceFile(entry, AutostartEntryText(Utf16ToUtf8(exePath)))) throw AutoRunWriteError(name);
}

void UnregisterAutoRun(std::u16string_view exePath) noexcept {
  try {
    std::error_code error;
    fs::remove(AutostartEntryPath(exePath), error);
  } catch (...) {
  }
}

}  // namespace orvanta
