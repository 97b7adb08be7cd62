// The lock against sleep where logind cannot be reached: the desktop portal's Inhibit on the
// session bus (python-dbusmock standing in for xdg-desktop-portal on a private bus), taken
// while wanted and closed when no longer wanted, also when the answer comes after the wish
// changed.
#include "ui/laptop/sleep_inhibitor.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <memory>
#include <string>

#include "process.h"
#include "session_bus.h"
#include "support/pump_until.h"
#include "temp_dir.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "/org/freedesktop/portal/desktop/request/1_1/orvanta";

class PortalInhibitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    portal_ =
        std::make_unique<ChildProcess>(SpawnOptions{.argv = {python, "-m", "dbusmock", "--session", kPortal,
                                                             kPortalPath, "org.freedesktop.portal.Inhibit"},
                                                    .env = bus_.env(),
                                                    .stderrPath = dir_.path() / "portal.stderr"});
    ASSERT_TRUE(bus_.waitForName(kPortal, 20s)) << bus_.diagnostics();
    ASSERT_TRUE(Mock(kPortalPath, "AddMethod",
                     {"''", "'Inhibit'", "'sua{sv}'", "'o'",
                      std::string("\"ret = dbus.ObjectPath('") + kRequest + "')\""})
                    .ok());
    ASSERT_TRUE(Mock(kPortalPath, "AddObject",
                     {std::string("'") + kRequest + "'", "'org.freedesktop.portal.Request'", "@a{sv} {}",
                      "[('Close', '', '', '')]"})
                    .ok());
    session_ =
        QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), QStringLiteral("portal-test"));
    ASSERT_TRUE(session_.isConnected());
  }
  void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("portal-test")); }

  RunResult Mock(const char* path, const std::string& method, std::vector<std::string> args) {
    std::vector<std::string> argv = {
        "gdbus", "call",          "--address", bus_.address(), "--dest",
        kPortal, "--object-path", path,        "--method",     "org.freedesktop.DBus.Mock." + method};
    argv.insert(argv.end(), args.begin(), args.end());
    return bus_.run(argv);
  }
  // How often `method` was called on `path`.
  int Calls(const char* path, const char* method) {
    const RunResult r = Mock(path, "GetMethodCalls", {std::string("'") + method + "'"});
    // "([(uint64 t, [args]), (t, [args])],)": the first call names its type, the others not.
    if (r.out.find("(uint64") == std::string::npos) return 0;
    int count = 1;
    for (auto at = r.out.find("), ("); at != std::string::npos; at = r.out.find("), (", at + 1)) ++count;
    return count;
  }

  TempDir dir_{"orvanta-portal"};
  SessionBus bus_;
  std::unique_ptr<ChildProcess> portal_;
  QDBusConnection session_{QString()};
};

TEST_F(PortalInhibitTest, WithoutLogindThePortalsLockIsTakenAndClosed) {
  // No system bus at all: straight to the portal.
  laptop::SleepInhibitor lock(QDBusConnection(QString()), session_,
                              QStringLiteral("Playing a radio station"));
  lock.setWanted(true);
  EXPECT_TRUE(PumpUntil([&] { return lock.held(); }, 10s));
  EXPECT_EQ(Calls(kPortalPath, "Inhibit"), 1);
  EXPECT_EQ(Calls(kRequest, "Close"), 0);
  lock.setWanted(false);
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(PumpUntil([&] { return Calls(kRequest, "Close") == 1; }, 1s)) << "closed within a second";

  // Wanted and unwanted before the answer: the late lock is closed at once.
  lock.setWanted(true);
  lock.setWanted(false);
  EXPECT_TRUE(PumpUntil([&] { return Calls(kRequest, "Close") == 2; }, 10s));
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(Calls(kPortalPath, "Inhibit"), 2);
}

}  // namespace
}  // namespace orvanta::testing
