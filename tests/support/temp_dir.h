#pragma once
// A fresh folder of the test's own (mode 0700) under the temporary folder, removed with
// everything in it when the object goes; and whole-file reads and writes for what goes in it.
// Header-only and portable: the core's tests use it under Wine too.
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace orvanta::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "orvanta-test") {
#ifdef _WIN32
    const std::filesystem::path base = std::filesystem::temp_directory_path();
#else
    const std::filesystem::path base = "/tmp";  // short, and the same for every user
#endif
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = base / (std::string(prefix) + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder under " + base.string());
  }
  ~TempDir() {
    // A test may have taken its own rights away to see a write fail.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::string bytes;
  std::ifstream in(path, std::ios::binary);
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace orvanta::testing
