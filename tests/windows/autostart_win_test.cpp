// Start-with-login on Windows: the REG_SZ value "Orvanta-" + MD5Hex(path) under the per-user
// Run key, checked through the system's own reg.exe rather than our registry calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/executable_path.h"
#include "platform/autostart.h"
#include "windows/child_process.h"

namespace orvanta {
namespace {

using testing::ChildProcess;

constexpr wchar_t kRunKey[] = L"HKCU\\software\\microsoft\\windows\\currentversion\\run";

struct RegValue {
  std::string type;
  std::string data;
};

// What `reg query <Run key> /v <name>` shows for the value; nothing when it is absent.
std::optional<RegValue> QueryRunValue(const std::string& name) {
  ChildProcess reg(std::wstring(L"reg.exe query \"") + kRunKey + L"\" /v \"" +
                   std::wstring(name.begin(), name.end()) + L"\"");
  const std::string output = reg.ReadAll();
  const DWORD code = reg.Wait();
  if (code != 0) return std::nullopt;
  // A value line: four blanks, name, four blanks, type, four blanks, data.
  std::istringstream lines(output);
  const std::string head = "    " + name + "    ";
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(head, 0) != 0) continue;
    const std::string rest = line.substr(head.size());
    const std::size_t gap = rest.find("    ");
    if (gap == std::string::npos) return RegValue{rest, ""};
    return RegValue{rest.substr(0, gap), rest.substr(gap + 4)};
  }
  ADD_FAILURE() << "reg query found the value but showed no line for it:\n" << output;
  return std::nullopt;
}

std::u16string U16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(AutoRunWin, RegisterProbeAndUnregisterThroughTheRunKey) {
  const struct {
    std::u16string path;
    std::string valueName;
    std::string data;  // as reg.exe shows it
  } cases[] = {
      {u"C:\\Program Files\\Orvanta\\Orvanta.exe", "Orvanta-39FAC6684BBA2DDD9150B1E65A4405BF",
       "\"C:\\Program Files\\Orvanta\\Orvanta.exe\""},
      {u"D:\\radio\\Orvanta.exe", "Orvanta-3D09769F98734868C8AD68164D90E287", "\"D:\\radio\\Orvanta.exe\""},
      // Every non-ASCII character hashes as "?" (the data is not compared: reg.exe shows
      // it in the console's code page).
      {u"C:\\\u0420\u0430\u0434\u0438\u043E\\Orvanta.exe", "Orvanta-A1A5E3F50D13407BDCF6ADBB0FB3B4E0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valueName);
    EXPECT_EQ(AutoRunValueName(c.path), c.valueName);
    UnregisterAutoRun(c.path);
    ASSERT_FALSE(QueryRunValue(c.valueName));
    EXPECT_FALSE(IsAutoRunRegistered(c.path));

    for (int write = 0; write < 2; ++write) {  // the second write overwrites the first
      RegisterAutoRun(c.path);
      const auto value = QueryRunValue(c.valueName);
      ASSERT_TRUE(value);
      EXPECT_EQ(value->type, "REG_SZ");
      if (!c.data.empty()) {
        EXPECT_EQ(value->data, c.data);
      }
      EXPECT_TRUE(IsAutoRunRegistered(c.path));
    }

    UnregisterAutoRun(c.path);
    EXPECT_FALSE(QueryRunValue(c.valueName));
    EXPECT_FALSE(IsAutoRunRegistered(c.path));
    UnregisterAutoRun(c.path);  // a missing value is no error
    EXPECT_FALSE(IsAutoRunRegistered(c.path));
  }
}

TEST(AutoRunWin, CopiesInDifferentFoldersRegisterSeparately) {
  const std::u16string first = u"C:\\Radio One\\Orvanta.exe";
  const std::u16string second = u"C:\\Radio Two\\Orvanta.exe";
  // The same length and the same ASCII characters: one value name, one registration.
  const std::u16string sameName = u"C:\\Radio \u00D6ne\\Orvanta.exe";
  const std::u16string sameNameToo = u"C:\\Radio \u0416ne\\Orvanta.exe";
  for (const auto& path : {first, second, sameName}) UnregisterAutoRun(path);

  RegisterAutoRun(first);
  EXPECT_TRUE(IsAutoRunRegistered(first));
  EXPECT_FALSE(IsAutoRunRegistered(second));
  RegisterAutoRun(sameName);
  EXPECT_TRUE(IsAutoRunRegistered(sameNameToo));
  EXPECT_EQ(AutoRunValueName(sameName), AutoRunValueName(sameNameToo));
  EXPECT_NE(AutoRunValueName(first), AutoRunValueName(second));

  UnregisterAutoRun(first);
  EXPECT_FALSE(IsAutoRunRegistered(first));
  EXPECT_TRUE(IsAutoRunRegistered(sameNameToo));  // the other copy's registration stays
  UnregisterAutoRun(sameNameToo);
  EXPECT_FALSE(QueryRunValue(AutoRunValueName(sameName)));
}

TEST(AutoRunWin, TheRunningProgramRegistersItsOwnQuotedPath) {
  const std::u16string self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  UnregisterAutoRun(self);
  RegisterAutoRun(self);
  const auto value = QueryRunValue(AutoRunValueName(self));
  ASSERT_TRUE(value);
  // The path holds only ASCII here (the build folder), so reg.exe shows it unchanged.
  EXPECT_EQ(U16(value->data), u"\"" + self + u"\"");
  UnregisterAutoRun(self);
  EXPECT_FALSE(IsAutoRunRegistered(self));
}

}  // namespace
}  // namespace orvanta
