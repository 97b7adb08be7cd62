// The desktop integration inside the program: the state table as the media-player interface
// reports it (with the PropertiesChanged signals a client receives), the metadata taken from
// the stream's tags, the volume both ways and the "Title notifications" tray item. The window
// runs on the scripted engine; the bus is a private dbus-daemon.
#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <thread>

#include "notification_server.h"
#include "session_bus.h"
#include "support/pump_until.h"
#include "ui/dbus/desktop_integration.h"
#include "ui/dbus/mpris_service.h"
#include "ui/dbus/now_playing.h"
#include "ui_fixture.h"

namespace orvanta::testing {

// Collects the Player interface's PropertiesChanged signals as a media-control client would.
class ChangeRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QVariantMap> changes;

 public Q_SLOTS:
  void PropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList&) {
    if (interfaceName == QLatin1String("org.mpris.MediaPlayer2.Player")) changes.push_back(changed);
  }
};

namespace {

using namespace std::chrono_literals;

TEST(PlaybackStatus, FollowsTheStateTable) {
  using State = PlaybackController::State;
  const struct {
    State state;
    std::u16string_view status;
    bool sounding;
  } cases[] = {
      {State::Stopped, u"Stopped", false},     // also a failed start and a Stop during the wait
      {State::Connecting, u"Stopped", false},  // no stream yet
      {State::Buffering, u"Playing", true},
      {State::Paused, u"Paused", false},  // also a Pause during the wait
      {State::Playing, u"Playing", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::PlaybackStatusName(c.state), c.status);
    EXPECT_EQ(desktop::Sounding(c.state), c.sounding);
  }
}

class DesktopIntegrationTest : public MainWindowTest {
 protected:
  void TearDown() override {
    integration.reset();
    MainWindowTest::TearDown();
    // Named connections outlive the objects: the next test's bus needs fresh ones.
    QDBusConnection::disconnectFromBus(QStringLiteral("player"));
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
  }

  desktop::DesktopIntegration& Attach() {
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());  // where the icon file goes
    playerBus =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("player"));
    observerBus =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("observer"));
    EXPECT_TRUE(observerBus.connect({}, QStringLiteral("/org/mpris/MediaPlayer2"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("PropertiesChanged"), &recorder,
                                    SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
    integration = std::make_unique<desktop::DesktopIntegration>(*window, playerBus);
    EXPECT_TRUE(bus.waitForName(desktop::MprisService::kBusName, 10s));
    return *integration;
  }

  const desktop::PlayerView& View() const { return integration->Service()->View(); }

  // The values of `property` in the signals received so far, in order.
  std::vector<QVariant> Signalled(const QString& property) {
    QCoreApplication::processEvents();
    std::vector<QVariant> values;
    for (const QVariantMap& change : recorder.changes) {
      if (change.contains(property)) values.push_back(change.value(property));
    }
    return values;
  }

  std::vector<QString> SignalledStatuses() {
    std::vector<QString> statuses;
    for (const QVariant& v : Signalled(QStringLiteral("PlaybackStatus"))) statuses.push_back(v.toString());
    return statuses;
  }

  testing::SessionBus bus;
  QDBusConnection playerBus{QString()};
  QDBusConnection observerBus{QString()};
  ChangeRecorder recorder;
  std::unique_ptr<desktop::DesktopIntegration> integration;
};

TEST_F(DesktopIntegrationTest, StatusFollowsEveryStateOfTheControllerAndIsSignalled) {
  Start();
  window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  Attach();
  EXPECT_EQ(View().playbackStatus, "Stopped");

  std::vector<QString> seenDuringWait;
  engine.passes[100] = {{1000, 500, 1}, {1000, 1000, 1}};
  engine.OnPass(1, [&] { seenDuringWait.push_back(View().playbackStatus); });
  window->cmdPlayClick();
  EXPECT_EQ(seenDuringWait, std::vector<QString>{"Playing"});  // buffering counts as playing
  EXPECT_EQ(View().playbackStatus, "Playing");
  window->cmdPauseClick();
  EXPECT_EQ(View().playbackStatus, "Paused");
  window->cmdPauseClick();
  EXPECT_EQ(View().playbackStatus, "Playing");
  window->cmdStopClick();
  EXPECT_EQ(View().playbackStatus, "Stopped");

  // Failed start: no stream, the spectrum timer on.
  engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
  window->cmdPlayClick();
  ASSERT_TRUE(window->tmrSpectum->isActive());
  EXPECT_EQ(View().playbackStatus, "Stopped");

  // Pause during the wait: paused until Play's wait ends and starts playback.
  engine.passes[101] = {{1000, 500, 1}, {1000, 600, 1}, {1000, 1000, 1}};
  seenDuringWait.clear();
  engine.OnPass(4, [&] { window->cmdPauseClick(); });
  engine.OnPass(5, [&] { seenDuringWait.push_back(View().playbackStatus); });
  window->cmdPlayClick();
  EXPECT_EQ(seenDuringWait, std::vector<QString>{"Paused"});
  EXPECT_EQ(View().playbackStatus, "Playing");

  const std::vector<QString> expected = {"Playing", "Paused", "Playing", "Stopped",
                                         "Playing", "Paused", "Playing"};
  EXPECT_TRUE(PumpUntil([&] { return SignalledStatuses().size() >= expected.size(); }));
  EXPECT_EQ(SignalledStatuses(), expected);
}

TEST_F(DesktopIntegrationTest, MetadataComesFromTheStreamAndChangesItsTrackWithEachTitle) {
  WriteIni("[urls]\nFirst=http://127.0.0.1:9/a\nSecond=http://127.0.0.1:9/b\n");
  Start();
  Attach();
  EXPECT_TRUE(View().canGoNext);
  EXPECT_TRUE(View().canGoPrevious);
  window->SetItemIndex(0);
  window->PlaySelectedStation();
  engine.tags[100] = {
      "StreamTitle='Morvessa - Test Tone';", HeaderBlock({"ICY 200 OK", "icy-name: Tone FM"}), {}};
  // The window's title poll ticks every 1.5 s; the integration reads the tags after it.
  ASSERT_TRUE(PumpUntil([&] { return View().title == "Test Tone"; }));
  EXPECT_EQ(View().artist, "Morvessa");
  EXPECT_EQ(View().album, "Tone FM");
  EXPECT_EQ(View().url, "http://127.0.0.1:9/a");
  const QVariantMap metadata = View().Metadata();
  EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{"Morvessa"});
  EXPECT_TRUE(metadata.value("mpris:artUrl").toString().startsWith("file:///"));
  const QString firstTrack = metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
  EXPECT_TRUE(firstTrack.startsWith("/io/github/morvessa/Orvanta/Track/")) << firstTrack.toStdString();

  engine.tags[100].meta = "StreamTitle='Another title';";
  ASSERT_TRUE(PumpUntil([&] { return View().title == "Another title"; }));
  EXPECT_EQ(View().artist, "");
  EXPECT_NE(View().trackId, firstTrack);

  // The next station starts without the last one's title; its name is the list's until the
  // stream names itself.
  window->NextStation();
  EXPECT_EQ(View().title, "");
  EXPECT_EQ(View().album, "Second");
  EXPECT_EQ(View().url, "http://127.0.0.1:9/b");

  // One station left: no next, no previous.
  window->popDelSelClick();
  EXPECT_FALSE(View().canGoNext);
  EXPECT_FALSE(View().canGoPrevious);
  EXPECT_TRUE(PumpUntil([&] { return !Signalled("CanGoNext").empty(); }));
  EXPECT_EQ(Signalled("CanGoNext").back().toBool(), false);
  EXPECT_FALSE(Signalled("Metadata").empty());
}

TEST_F(DesktopIntegrationTest, TitlesAreAnnouncedOnlyWhilePlaying) {
  QDBusConnection serverBus =
      QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("notifications"));
  testing::NotificationServer server;
  ASSERT_TRUE(
      serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));
  WriteIni("[Orvanta]\nNotify=1\n[urls]\nTone=http://127.0.0.1:9/a\n");
  Start();
  Attach();
  window->SetItemIndex(0);
  window->PlaySelectedStation();
  engine.tags[100] = {"StreamTitle='First';", HeaderBlock({"ICY 200 OK", "icy-name: Tone FM"}), {}};
  ASSERT_TRUE(PumpUntil([&] { return server.calls.size() == 1; }));
  EXPECT_EQ(server.calls[0].summary, "First");
  EXPECT_EQ(server.calls[0].body, "Tone FM");

  // Paused: the new title reaches the metadata but not the screen, nor after Resume.
  window->cmdPauseClick();
  engine.tags[100].meta = "StreamTitle='While paused';";
  ASSERT_TRUE(PumpUntil([&] { return View().title == "While paused"; }));
  window->cmdPauseClick();
  PumpUntil([&] { return server.calls.size() > 1; }, 300ms);
  EXPECT_EQ(server.calls.size(), 1u);

  // Playing again: the next title replaces the first notification.
  engine.tags[100].meta = "StreamTitle='Second';";
  ASSERT_TRUE(PumpUntil([&] { return server.calls.size() == 2; }));
  EXPECT_EQ(server.calls[1].summary, "Second");
  EXPECT_EQ(server.calls[1].replacesId, server.calls[0].id);

  // Switched off in the tray: nothing more.
  integration->NotifyAction()->trigger();
  engine.tags[100].meta = "StreamTitle='Third';";
  ASSERT_TRUE(PumpUntil([&] { return View().title == "Third"; }));
  PumpUntil([&] { return server.calls.size() > 2; }, 300ms);
  EXPECT_EQ(server.calls.size(), 2u);
}

TEST_F(DesktopIntegrationTest, VolumeMirrorsTheSliderBothWays) {
  Start();
  desktop::DesktopIntegration& desktop = Attach();
  EXPECT_DOUBLE_EQ(View().volume, 1.0);
  window->scrlVol->setValue(7);
  EXPECT_DOUBLE_EQ(View().volume, 0.7);
  const struct {
    double asked;
    int slider;
  } cases[] = {{0.3, 3}, {0.34, 3}, {0.36, 4}, {-2.0, 0}, {1.0, 10}, {5.0, 10}, {0.0, 0}};
  for (const auto& c : cases) {
    desktop.SetVolume(c.asked);
    EXPECT_EQ(window->scrlVol->value(), c.slider) << c.asked;
    EXPECT_DOUBLE_EQ(View().volume, c.slider / 10.0);
  }
  EXPECT_TRUE(PumpUntil([&] { return Signalled("Volume").size() >= 6; }));
  EXPECT_DOUBLE_EQ(Signalled("Volume").front().toDouble(), 0.7);
}

TEST_F(DesktopIntegrationTest, TitleNotificationsIsOneGroupInTheTrayMenuAndStoredAsNotify) {
  const struct {
    const char* ini;
    bool checked;
  } cases[] = {{"", false}, {"[Orvanta]\nNotify=1\n", true}, {"[Orvanta]\nNotify=0\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    integration.reset();
    window.reset();
    WriteIni(c.ini);
    Start();
    integration = std::make_unique<desktop::DesktopIntegration>(*window, QDBusConnection(QString()));
    QStringList names;
    for (QAction* action : window->popTray->actions()) names << action->objectName();
    EXPECT_EQ(names,
              QStringList({"popHide", "popResetPOs", "popWidget", "popAbout", "popSep", "popPlay", "popPause",
                           "popStop", "popSepExtras", "popRecord", "popSleepMenu", "popStationsMenu",
                           "popFindStations", "popImportStations", "popExportStations", "popHistory",
                           "popOutputDeviceMenu", "popNormalize", "popNotify", "popSep2", "popExit"}));
    QAction* item = integration->NotifyAction();
    EXPECT_EQ(item->text(), "Title notifications");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(item->isChecked(), c.checked);
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "Notify", "<absent>"), c.checked ? "0" : "1");
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "Notify", "<absent>"), c.checked ? "1" : "0");
  }
  // Without the integration the menu is as it always was, with the other added items.
  integration.reset();
  QStringList names;
  for (QAction* action : window->popTray->actions()) names << action->objectName();
  EXPECT_EQ(names, QStringList({"popHide", "popResetPOs", "popWidget", "popAbout", "popSep", "popPlay",
                                "popPause", "popStop", "popSepExtras", "popRecord", "popSleepMenu",
                                "popStationsMenu", "popFindStations", "popImportStations", "popExportStations",
                                "popHistory", "popOutputDeviceMenu", "popNormalize", "popSep2",
                                "popExit"}));
}

}  // namespace
}  // namespace orvanta::testing

#include "desktop_test.moc"
