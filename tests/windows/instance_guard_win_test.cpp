// The named-mutex guard across Windows processes: the second holder of a name sees
// ERROR_ALREADY_EXISTS and is refused, other names are not, and the system releases the
// guard when its process ends, also when it is killed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/executable_path.h"
#include "platform/instance_guard.h"
#include "support/temp_dir.h"
#include "windows/child_process.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::Quoted;
using testing::TempDir;

// The holder is looked for beside the test program, so both have to be in one folder.
fs::path HolderProgram() {
  return fs::path(ExecutablePath()).parent_path() / "guard_holder_win.exe";
}

// A guard name that no other test process uses at the same time.
std::wstring UniqueName(const std::wstring& label) {
  // The process id keeps test programs running at the same time apart. Within one run the labels
  // do that, so each use needs its own.
  return L"OrvantaGuardTest-" + label + L"-" + std::to_wstring(GetCurrentProcessId());
}

// A holder of `name`, or of the name derived from its own path when `name` is empty.
std::unique_ptr<ChildProcess> StartHolder(const fs::path& program, const std::wstring& name = {}) {
  std::wstring commandLine = Quoted(program.wstring());
  // An empty name adds no argument at all: a quoted empty one would still count in the holder's
  // argc and keep it from using its own path.
  if (!name.empty()) commandLine += L" " + Quoted(name);
  return std::make_unique<ChildProcess>(commandLine);
}

TEST(InstanceGuardWin, TheSecondProcessOfANameIsRefusedUntilTheFirstEnds) {
  const std::wstring name = UniqueName(L"second");
  auto first = StartHolder(HolderProgram(), name);
  // The holder prints its line after trying for the guard, so reading it also waits until the
  // guard is held. Without this the second process could get there first.
  ASSERT_EQ(first->ReadLine(), "Acquired");
  // The second round shows that a refused attempt leaves the first holder's guard in place.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto second = StartHolder(HolderProgram(), name);
    EXPECT_EQ(second->ReadLine(), "AlreadyRunning") << attempt;
    EXPECT_EQ(second->CloseInputAndWait(), 0u);  // a refused copy ends normally
  }
  // Closing stdin ends the holder's read loop, and the wait lasts until the process is gone, so
  // the third holder cannot meet a guard that is still held.
  EXPECT_EQ(first->CloseInputAndWait(), 0u);
  auto third = StartHolder(HolderProgram(), name);
  EXPECT_EQ(third->ReadLine(), "Acquired");
}

TEST(InstanceGuardWin, AKilledHolderReleasesTheGuard) {
  const std::wstring name = UniqueName(L"killed");
  auto first = StartHolder(HolderProgram(), name);
  ASSERT_EQ(first->ReadLine(), "Acquired");
  // Kill waits for the process to end after terminating it, so the next holder starts only then.
  first->Kill();
  auto second = StartHolder(HolderProgram(), name);
  EXPECT_EQ(second->ReadLine(), "Acquired");
}

TEST(InstanceGuardWin, NamesAreComparedExactly) {
  const struct {
    const wchar_t* label;
    std::wstring first;
    std::wstring second;
    const char* secondSees;
  } cases[] = {
      {L"same", UniqueName(L"abc"), UniqueName(L"abc"), "AlreadyRunning"},
      {L"letter case", UniqueName(L"def"), UniqueName(L"DEF"), "Acquired"},
      {L"other name", UniqueName(L"ghi"), UniqueName(L"ghj"), "Acquired"},
      {L"non-ASCII", UniqueName(L"\u0420\u0430\u0434\u0438\u043E"),
       UniqueName(L"\u0420\u0430\u0434\u0438\u043E"), "AlreadyRunning"},
  };
  for (const auto& c : cases) {
    auto first = StartHolder(HolderProgram(), c.first);
    ASSERT_EQ(first->ReadLine(), "Acquired") << fs::path(c.label).string();
    // Both holders belong to this round of the loop; their destructors kill them before the next
    // case starts.
    auto second = StartHolder(HolderProgram(), c.second);
    EXPECT_EQ(second->ReadLine(), c.secondSees) << fs::path(c.label).string();
  }
}

TEST(InstanceGuardWin, CopiesInFoldersWhoseNamesDifferOnlyInRemovedCharactersShareTheGuard) {
  TempDir folder;
  // Each copy takes the guard derived from its own path, as the program does.
  const struct {
    const char* firstFolder;
    const char* secondFolder;
    const char* secondSees;
  } cases[] = {
      {"same", "same", "AlreadyRunning"},
      {"a.b", "ab", "AlreadyRunning"},
      {"c", "d", "Acquired"},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> programs;
    for (const char* sub : {c.firstFolder, c.secondFolder}) {
      fs::create_directories(folder.path() / sub);
      programs.push_back(folder.path() / sub / "Orvanta.exe");
      // In the "same" case the second copy lands on the first, hence the overwriting. Both copies
      // are made before either is started, because Windows does not let a running exe be
      // overwritten.
      fs::copy_file(HolderProgram(), programs.back(), fs::copy_options::overwrite_existing);
    }
    auto first = StartHolder(programs[0]);
    ASSERT_EQ(first->ReadLine(), "Acquired") << c.firstFolder;
    auto second = StartHolder(programs[1]);
    EXPECT_EQ(second->ReadLine(), c.secondSees) << c.firstFolder << " then " << c.secondFolder;
    second->CloseInputAndWait();
    first->CloseInputAndWait();
  }
}

TEST(InstanceGuardWin, ANameHeldByAnotherKindOfObjectFailsWithTheSystemError) {
  const std::wstring name = UniqueName(L"event");
  // Named events and mutexes share one namespace in Windows, so creating a mutex under this name
  // fails with an error instead of finding an existing mutex. The event stays open until the
  // holder has ended.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  auto holder = StartHolder(HolderProgram(), name);
  const std::string line = holder->ReadLine();
  // Only the start of the line is compared; the system's message text follows the code.
  EXPECT_EQ(line.rfind("Failed System Error.  Code: 6.", 0), 0u) << line;  // ERROR_INVALID_HANDLE
  EXPECT_EQ(holder->CloseInputAndWait(), 1u);
  CloseHandle(event);
}

TEST(InstanceGuardWin, GuardNamesFromWindowsPaths) {
  const struct {
    std::u16string path;
    std::u16string name;
  } cases[] = {
      {u"C:\\Program Files\\Radio\\player.exe", u"CProgram FilesRadioplayerexe"},
      {u"D:\\a.b\\player.exe", u"Dabplayerexe"},
      {u"\\\\server\\share\\Orvanta.exe", u"servershareOrvantaexe"},
      {u"C:\\" + std::u16string(300, u'x') + u".exe", u"C" + std::u16string(259, u'x')},
  };
  // Colons, backslashes and dots are dropped, spaces stay. The last name is cut to 260 characters,
  // C and 259 times x, so nothing of its "exe" is left.
  for (const auto& c : cases) EXPECT_EQ(GuardNameFromPath(c.path), c.name);
}

}  // namespace
}  // namespace orvanta
