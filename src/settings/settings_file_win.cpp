// SettingsFile on Windows: each operation is one call of the private-profile service, which
// reads and writes the file itself (8-bit or UTF-16 LE after a byte-order mark).
#include <windows.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_file_checks.h"

namespace orvanta {

namespace {

// The longest value the service gives back is one less than this buffer.
constexpr DWORD kValueBufferChars = 2048;
constexpr DWORD kFirstSectionBufferChars = 1024;

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) throw std::length_error("text too long");
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  }
  return wide;
}

std::string Narrow(const wchar_t* wide, std::size_t count) {
  if (count == 0) return {};
  if (count > INT_MAX) throw std::length_error("text too long");
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), utf8.data(), length, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace

SettingsFile::SettingsFile(std::string path, MissingFolder missingFolder)
    : path_(std::move(path)), missingFolder_(missingFolder) {}

SettingsFile::~SettingsFile() {
  // Asks the service to write out whatever it still caches for this file.
  try {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(path_).c_str());
  } catch (...) {
  }
}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
  try {
    std::wstring buffer(kValueBufferChars, L'\0');
    const DWORD length = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(def).c_str(),
                                                  buffer.data(), kValueBufferChars, Wide(path_).c_str());
    return Narrow(buffer.data(), length);
  } catch (...) {
    return std::string(def);
  }
}

void SettingsFile::ReadSection(std::string_view section, std::vector<std::string>& keys) const {
  keys.clear();
  try {
    const std::wstring wideSection = Wide(section);
    const std::wstring widePath = Wide(path_);
    // Grow fourfold while the answer fills the buffer to within two characters of its end.
    std::vector<wchar_t> buffer(kFirstSectionBufferChars);
    DWORD length = 0;
    for (;;) {
      length = GetPrivateProfileStringW(wideSection.c_str(), nullptr, L"", buffer.data(),
                                        static_cast<DWORD>(buffer.size()), widePath.c_str());
      if (length < buffer.size() - 2 || buffer.size() > MAXDWORD / 4) break;
      buffer.resize(buffer.size() * 4);
    }
    // Names, each ended by a NUL.
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (buffer[i] == L'\0') {
        if (i > start) keys.push_back(Narrow(buffer.data() + start, i - start));
        start = i + 1;
      }
    }
    if (start < length) keys.push_back(Narrow(buffer.data() + start, length - start));
  } catch (...) {
    keys.clear();
  }
}

bool SettingsFile::SectionExists(std::string_view section) const {
  std::vector<std::string> keys;
  ReadSection(section, keys);
  return !keys.empty();
}

void SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  settings_detail::CheckStorable(section, key, value);
  if (missingFolder_ == MissingFolder::Create) {
    // The service makes no folders of its own.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Wide(path_)).parent_path(), error);
  }
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                  Wide(path_).c_str())) {
    throw SettingsWriteError(path_);
  }
}

void SettingsFile::WriteSection(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [key, value] : entries) settings_detail::CheckStorable(section, key, value);
  // The service replaces the whole section from "key=value\0...\0\0" in one write.
  std::wstring block;
  for (const auto& [key, value] : entries) {
    block += Wide(key);
    block += L'=';
    block += Wide(value);
    block += L'\0';
  }
  block += L'\0';
  if (!WritePrivateProfileSectionW(Wide(section).c_str(), block.c_str(), Wide(path_).c_str())) {
    throw SettingsWriteError(path_);
  }
}

void SettingsFile::DeleteKey(std::string_view section, std::string_view key) noexcept {
  try {
    WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), nullptr, Wide(path_).c_str());
  } catch (...) {
    // Deleting never reports a failure.
  }
}

std::string SettingsFile::FoldName(std::string_view name) {
  // The service compares names as the system's case-insensitive comparison does: one case
  // of every letter, whatever the user's language.
  const std::wstring wide = Wide(name);
  if (wide.empty()) return {};
  std::wstring folded(wide.size(), L'\0');
  const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                                  folded.data(), static_cast<int>(folded.size()));
  if (length <= 0) return std::string(name);
  return Narrow(folded.data(), static_cast<std::size_t>(length));
}

}  // namespace orvanta
