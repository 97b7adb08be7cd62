// SettingsFile on Unix: every call reads the whole file; every write builds the new text
// and replaces the file atomically (a temporary file in the same folder, flushed, then
// renamed over it), so a crash or a full disk mid-write leaves the old file as it was.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/unique_fd.h"
#include "platform/utf_text.h"
#include "settings/settings_file.h"
#include "settings/settings_file_checks.h"
#include "settings/settings_file_ini.h"

namespace orvanta {

namespace {

using Fd = UniqueFd;

enum class ReadResult { Ok, Missing, Failed };

// The file's bytes. A folder, FIFO or device in the file's place is a failure: reading it
// would hang or make no sense. O_NONBLOCK keeps the open itself from blocking on a FIFO.
ReadResult ReadAll(const std::string& path, std::string& bytes) {
  bytes.clear();
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::Failed;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n == 0) return ReadResult::Ok;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Failed;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<ini::IniText> Load(const std::string& path) {
  std::string bytes;
  if (ReadAll(path, bytes) != ReadResult::Ok) return std::nullopt;
  return ini::IniText::FromFileBytes(bytes);
}

// The file a write replaces: a symlink's target, so the link the user made stays a link.
std::string ReplaceTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes `folder` and every missing folder above it, private to the user; false when one
// cannot be made or something else is in the way.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno != ENOENT) return false;
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes `bytes` beside `target` and renames it over `target`; false on any failure, with
// the temporary file removed again.
bool ReplaceFile(const std::string& target, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  struct stat old {};
  const bool hadFile = stat(target.c_str(), &old) == 0;

  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // 0666 so the umask decides, as for any new file; O_EXCL so nothing existing is reused.
    raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  Fd fd(raw);

  bool ok = true;
  if (hadFile) {
    // The replacement keeps the old file's permissions (and owner, where we may set it).
    ok = fchmod(fd.get(), old.st_mode & 07777) == 0;
    if (ok && (old.st_uid != geteuid() || old.st_gid != getegid())) {
      static_cast<void>(fchown(fd.get(), old.st_uid, old.st_gid));
    }
  }
  ok = ok && WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the data is already safe either way.
  Fd folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) static_cast<void>(fsync(folder.get()));
  return true;
}

// Reads the file, lets `edit` change its text, and replaces the file when `edit` says it
// changed anything. A file we cannot read is never replaced: that would lose what it holds.
template <typename Edit>
void Rewrite(const std::string& path, SettingsFile::MissingFolder missingFolder, Edit edit) {
  const std::string target = ReplaceTarget(path);
  if (missingFolder == SettingsFile::MissingFolder::Create && !MakeFolders(FolderOf(target))) throw SettingsWriteError(path);
  std::string bytes;
  if (ReadAll(target, bytes) == ReadResult::Failed) throw SettingsWriteError(path);
  auto ini = ini::IniText::FromFileBytes(bytes);
  if (!edit(ini, bytes)) return;
  if (!ReplaceFile(target, ini.ToFileBytes())) throw SettingsWriteError(path);
}

}  // namespace

SettingsFile::SettingsFile(std::string path, MissingFolder missingFolder)
    : path_(std::move(path)), missingFolder_(missingFolder) {}

SettingsFile::~SettingsFile() = default;  // nothing is held back: every write is already on disk

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
  try {
    if (const auto ini = Load(path_)) {
      if (auto value = ini->Value(section, key)) return std::move(*value);
    }
  } catch (...) {
    // Reading never fails; the default stands for anything unreadable.
  }
  return std::string(def);
}

void SettingsFile::ReadSection(std::string_view section, std::vector<std::string>& keys) const {
  keys.clear();
  try {
    if (const auto ini = Load(path_)) keys = ini->Keys(section);
  } catch (...) {
    keys.clear();
  }
}

bool SettingsFile::SectionExists(std::string_view section) const {
  try {
    const auto ini = Load(path_);
    return ini && ini->HasEntries(section);
  } catch (...) {
    return false;
  }
}

void SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  settings_detail::CheckStorable(section, key, value);
  // The file is UTF-8 text: ill-formed input bytes are stored as U+FFFD.
  const std::string cleanSection = SanitizeUtf8(section);
  const std::string cleanKey = SanitizeUtf8(key);
  const std::string cleanValue = SanitizeUtf8(value);
  Rewrite(path_, missingFolder_, [&](ini::IniText& ini, const std::string&) {
    return ini.Set(cleanSection, cleanKey, cleanValue);  // false: already so
  });
}

void SettingsFile::WriteSection(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [key, value] : entries) settings_detail::CheckStorable(section, key, value);
  const std::string cleanSection = SanitizeUtf8(section);
  Rewrite(path_, missingFolder_, [&](ini::IniText& ini, const std::string& bytes) {
    // Out first, then in again in the new order: Set appends to the section.
    for (const std::string& key : ini.Keys(cleanSection)) ini.Remove(cleanSection, key);
    for (const auto& [key, value] : entries) ini.Set(cleanSection, SanitizeUtf8(key), SanitizeUtf8(value));
    return ini.ToFileBytes() != bytes;  // false: already so
  });
}

void SettingsFile::DeleteKey(std::string_view section, std::string_view key) noexcept {
  try {
    const std::string target = ReplaceTarget(path_);
    std::string bytes;
    if (ReadAll(target, bytes) != ReadResult::Ok) return;
    auto ini = ini::IniText::FromFileBytes(bytes);
    if (ini.Remove(section, key)) static_cast<void>(ReplaceFile(target, ini.ToFileBytes()));
  } catch (...) {
    // Deleting never reports a failure.
  }
}

std::string SettingsFile::FoldName(std::string_view name) {
  return ini::FoldName(name);
}

}  // namespace orvanta
