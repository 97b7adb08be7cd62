// The engine's Windows counterparts, under Wine: AES-128-CBC through CNG and thread names
// through SetThreadDescription.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/aes128.h"
#include "engine/thread_name.h"

namespace orvanta::engine {
namespace {

// Made with `openssl enc -aes-128-cbc` from the text below (43 bytes, so 5 bytes of padding).
constexpr std::array<std::uint8_t, 16> kKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                               0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
// Three blocks of 16 bytes: the 43 bytes of text and the 5 of padding make 48.
const std::vector<std::uint8_t> kCipher = {
    0x64, 0x82, 0xc0, 0xc7, 0xdc, 0x19, 0x47, 0x2e, 0x26, 0x67, 0xd8, 0x47, 0xcc, 0xe5, 0x99, 0xe9,
    0xe8, 0x92, 0x93, 0x39, 0xde, 0x60, 0x7f, 0xcc, 0x50, 0xb2, 0xb7, 0xde, 0x52, 0xa0, 0xef, 0xdd,
    0x3a, 0x2a, 0x11, 0x63, 0xa9, 0x73, 0x2e, 0x98, 0xea, 0x0a, 0xfa, 0x89, 0x91, 0x19, 0x2b, 0xef};
const std::string kPlain = "Orvanta decrypts HLS segments with AES-128.";

TEST(Aes128Windows, DecryptsWhatOpenSslEncryptedAndRefusesAWrongKeyOrAPartBlock) {
  // The IV has to be the one used for the encryption. In CBC it affects only the first 16 bytes of
  // the output, so a wrong IV would still pass the padding check and only the comparison with
  // kPlain would show it.
  const auto iv = IvFromSequence(7);
  const auto out = DecryptAes128Cbc(kCipher, kKey, iv);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(std::string(out->begin(), out->end()), kPlain);

  std::array<std::uint8_t, 16> wrongKey = kKey;
  std::reverse(wrongKey.begin(), wrongKey.end());  // OpenSSL refuses this key's padding too
  EXPECT_FALSE(DecryptAes128Cbc(kCipher, wrongKey, iv).has_value());
  // 45 of the 48 bytes are left, which is not a multiple of the 16-byte block.
  EXPECT_FALSE(DecryptAes128Cbc(std::span(kCipher).first(kCipher.size() - 3), kKey, iv).has_value());
  EXPECT_FALSE(DecryptAes128Cbc({}, kKey, iv).has_value());
}

TEST(ThreadNameWindows, TheThreadCarriesItsName) {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so the test program still loads on a Windows without this function and
  // can skip the test.
  const auto get = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get == nullptr) GTEST_SKIP() << "this Windows has no thread descriptions";
  std::wstring seen;
  std::thread worker([&] {
    // GetCurrentThread stands for whichever thread calls it, so the name is set and read back
    // inside the worker.
    NameThisThread("orv-decoder");
    PWSTR description = nullptr;
    if (SUCCEEDED(get(GetCurrentThread(), &description)) && description != nullptr) {
      seen = description;
      LocalFree(description);
    }
  });
  // The join comes before the comparison, so the worker has finished writing seen when it is read.
  worker.join();
  EXPECT_EQ(seen, L"orv-decoder");
}

}  // namespace
}  // namespace orvanta::engine
