#pragma once
// SettingsFile: the program's one settings file, in the classic INI format.
//
// Holds nothing but the path: every read and every write goes to the file when it is made.
// Section and key names compare without regard to letter case; sections and keys stay in
// the order they were first written. Texts are UTF-8 in this API; on disk the file is the
// system's 8-bit encoding (UTF-8 here) unless it starts with the UTF-16 LE byte-order mark.
// Linux replaces the file atomically on every write; Windows uses the private-profile calls.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// Raised by every write the system refuses; the text is "Unable to write to <path>".
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const std::string& path);
};

class SettingsFile {
 public:
  // What a write does when the file's folder is missing.
  enum class MissingFolder { Refuse, Create };

  // Records the path (UTF-8); touches no file. With MissingFolder::Create the first write
  // makes the missing folders (0700 on Linux, as for any per-user configuration folder).
  explicit SettingsFile(std::string path, MissingFolder missingFolder = MissingFolder::Refuse);
  ~SettingsFile();  // asks the platform to write out whatever it still holds for the file
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& FileName() const noexcept { return path_; }

  // Reads never fail: a missing or unreadable file, section or key gives the default.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // Clears `keys`, then appends every key name of the section in file order (each once).
  void ReadSection(std::string_view section, std::vector<std::string>& keys) const;
  // True when the section holds at least one entry.
  bool SectionExists(std::string_view section) const;

  // Writes throw SettingsWriteError when the file cannot be written, and std::invalid_argument
  // for a text the file cannot hold and give back: a line break or NUL anywhere, "]" in the
  // section, "=" in the key or a key starting with "[" or ";", an empty section or key.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Makes `entries` (key, value) the section's entries, in this order, in one write: every
  // other entry of the section goes. Checked and refused as WriteString.
  void WriteSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
  // Removes the entry if it is there; never reports a failure.
  void DeleteKey(std::string_view section, std::string_view key) noexcept;

  // The form in which the file compares section and key names (given without blanks around
  // them): two names are one entry exactly when their folds are equal. Letter case counts for
  // nothing, beyond ASCII too. Only for comparing; the file keeps a name as first written.
  static std::string FoldName(std::string_view name);

 private:
  std::string path_;
  MissingFolder missingFolder_;
};

}  // namespace orvanta
