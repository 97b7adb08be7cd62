// The main window driving our real engine against a local Icecast station: Play buffers to
// a full progress bar, then the poller shows the station's title, name and bitrate; another
// station that sends no tags shows nothing of the first.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream_engine.h"
#include "settings/settings_file.h"
#include "support/audio_analysis.h"
#include "support/fixture_server.h"
#include "support/icecast_station.h"
#include "support/pulse_sink.h"
#include "support/pump_until.h"
#include "support/session_bus.h"
#include "ui/dbus/desktop_integration.h"
#include "ui/dbus/mpris_service.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/dialogs/notices.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"

namespace orvanta {
namespace {

using testing::PumpUntil;
using namespace std::chrono_literals;

// Two waits follow each other. The click on Play blocks until the buffer is full, so channel and
// bar can be checked at once; the tags come later from a timer and have to be waited for with the
// event loop running.
TEST(MainWindowWithRealEngine, PlayFillsTheBufferAndTheTagsAppear) {
  testing::IcecastStation station({.toneHz = 1000,
                                .bitrateKbps = 128,
                                .name = "Loopback Tone FM",
                                .genre = "Test Tones",
                                .url = "http://127.0.0.1/tone",
                                .initialTitle = "Sine - One Kilohertz"});

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  // The address must be stored before the window is built, because its constructor takes
  // StationUrl from the settings.
  settings.WriteString("Orvanta", "url", station.url());
  std::vector<QString> notices;
  // The handler holds a reference to the local list, so it is removed at the end of the test,
  // before the list goes out of scope.
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });

  engine::EngineOptions options;
  options.sdlDriver = "dummy";  // paced like a real device, no sound
  engine::StreamEngine engine(options);
  {
    // The inner block destroys the window while the engine, the settings and the notice handler it
    // uses still exist.
    TfrmMain window(engine, &settings);
    ASSERT_EQ(window.StationUrl.toStdString(), station.url());

    window.cmdPlay->click();  // returns once the buffering wait is over
    EXPECT_NE(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 100);
    // The text after << is evaluated only when the check fails, that is when the list has an
    // entry, so front() is never called on an empty list.
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();

    // Both labels must be right in the same moment. The title comes from the stream's metadata,
    // the name and the 128 from what the station says about itself.
    const bool tagged = PumpUntil(
        [&] {
          return window.lblInfo->text() == QStringLiteral("Now playing: Sine - One Kilohertz") &&
                 window.grpAbout->title() == QStringLiteral("Station: [128 Kbps] Loopback Tone FM");
        },
        15s);
    EXPECT_TRUE(tagged) << "lblInfo: " << window.lblInfo->text().toStdString()
                        << " | grpAbout: " << window.grpAbout->title().toStdString();

    // The title changes in the running stream, without a new Play, so the poller has to pick up
    // later titles too.
    station.setTitle("Square - Two Kilohertz");
    EXPECT_TRUE(PumpUntil(
        [&] { return window.lblInfo->text() == QStringLiteral("Now playing: Square - Two Kilohertz"); }, 20s))
        << window.lblInfo->text().toStdString();

    window.cmdStop->click();
    EXPECT_EQ(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 0);
  }
  SetNoticeHandler({});
}

// From a station that names itself and sends a genre, a homepage and titles to a plain MP3
// file served over HTTP, which sends none of them: no text of the first is left in the
// window, the widget, the tray hint or the metadata the media-player interface publishes.
TEST(MainWindowWithRealEngine, AStationWithoutTagsShowsNothingOfThePreviousOne) {
  // Every text holds "Bench", "Tones" or "Test tone", the words searched for at the end, so a
  // leftover from any of these fields can be recognised.
  testing::IcecastStation station({.toneHz = 660,
                                   .name = "Bench Radio",
                                   .genre = "Tones",
                                   .url = "http://127.0.0.1/bench",
                                   .description = "Bench tones",
                                   .initialTitle = "Bench Radio - Test tone block 36"});
  testing::FixtureServer server;
  const std::string mp3 =
      testing::FixtureServer::ReadFile(ORVANTA_ENGINE_MEDIA_DIR "/tone_1000_44k_stereo.mp3");
  // 128 kbit/s is 16000 bytes a second, so 32000 is twice the playing speed. Eight rounds of 6 s
  // make 48 s of audio, sent in about 24 s. The loop ends early once the client is gone and a send
  // fails. The reply has no station headers at all.
  server.route("/plain.mp3", [mp3](testing::FixtureConnection& c) {
    if (!c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n")) return;
    // 6 s of 128 kbit/s MP3 a time, at twice its rate: it plays for the whole test.
    for (int i = 0; i < 8 && c.sendPaced(mp3, 32000); ++i) {
    }
  });
  const std::string plain = server.url("/plain.mp3");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Set before the desktop integration is created, so that the icon file lands in the temporary
  // folder and not in the user's cache.
  qputenv("XDG_CACHE_HOME", dir.path().toUtf8());  // where the media-player icon goes
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  // The two entries become items 0 and 1 of the station list, in this order, and are selected by
  // index below.
  settings.WriteString("urls", "Titled", station.url());
  settings.WriteString("urls", "Plain", plain);
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });
  // A private session bus keeps the test's player apart from any real one on the desktop. It is
  // declared outside the inner block so that it outlives the integration connected to it.
  testing::SessionBus bus;
  engine::EngineOptions options;
  options.sdlDriver = "dummy";
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    desktop::DesktopIntegration integration(
        window,
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("player")));
    ASSERT_NE(integration.Service(), nullptr);
    // A reference, not a copy: later reads through it see what the service publishes at that time.
    const desktop::PlayerView& published = integration.Service()->View();
    window.popWidgetClick();
    ASSERT_NE(window.frmWidget, nullptr);
    // Collects the current texts anew at each call, so it can be used after the station has
    // changed. A new place that shows station data belongs in this list, or a leftover there would
    // go unnoticed.
    const auto shown = [&]() -> std::vector<QString> {
      return {window.lblInfo->text(),
              window.lblGenre->text(),
              window.lblStreamUrl->text(),
              window.grpAbout->title(),
              ApplicationTitle(),
              ApplicationHint(),
              window.TrayIcon1->toolTip(),
              window.frmWidget->lblInfoW->text(),
              window.frmWidget->lblStationW->text(),
              published.title,
              published.artist,
              published.album};
    };

    window.SetItemIndex(0);
    window.PlaySelectedStation();
    ASSERT_NE(window.Channel, 0u);
    // The first station's texts must really have arrived before switching; otherwise their absence
    // later would prove nothing. The stream title is split at " - " for the media player, so its
    // title is only "Test tone block 36".
    ASSERT_TRUE(PumpUntil(
        [&] {
          return window.lblInfo->text() == QStringLiteral("Now playing: Bench Radio - Test tone block 36") &&
                 window.lblGenre->text().contains(QStringLiteral("Tones")) &&
                 window.frmWidget->lblStationW->text().contains(QStringLiteral("Bench Radio")) &&
                 published.title == QStringLiteral("Test tone block 36") &&
                 published.album == QStringLiteral("Bench Radio");
        },
        15s))
        << window.lblInfo->text().toStdString() << " | " << published.title.toStdString();

    window.SetItemIndex(1);
    window.PlaySelectedStation();  // returns once the buffer is full
    ASSERT_NE(window.Channel, 0u);
    EXPECT_EQ(window.StationUrl.toStdString(), plain);
    // The condition is never true, so this runs the event loop for the full 3 s. That gives the
    // poller time to bring back an old text if one were still kept somewhere.
    PumpUntil([] { return false; }, 3s);  // a few title polls
    // Confirms that the second station is still playing, because a stream that had ended would
    // also show no tags.
    EXPECT_EQ(window.playback.state(), PlaybackController::State::Playing);
    for (const QString& text : shown()) {
      // "Bench" is matched in any case, the other two as written. One hit in any of the collected
      // texts is a failure, and the message prints that text.
      const bool fromFirst = text.contains(QStringLiteral("Bench"), Qt::CaseInsensitive) ||
                             text.contains(QStringLiteral("Tones")) ||
                             text.contains(QStringLiteral("Test tone"));
      EXPECT_FALSE(fromFirst) << text.toStdString();
    }
    EXPECT_EQ(window.lblInfo->text(), "Now playing:");
    EXPECT_EQ(window.frmWidget->lblInfoW->text(), "Now playing:");
    EXPECT_TRUE(published.title.isEmpty()) << published.title.toStdString();
    // A station that does not name itself is published under its name in the list, so the album is
    // "Plain" and not empty.
    EXPECT_EQ(published.album, "Plain");
    EXPECT_EQ(published.url.toStdString(), plain);
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
    window.cmdStop->click();
  }
  // Named connections stay registered in the process until they are dropped by name. This happens
  // after the integration is destroyed and while the private bus still runs.
  QDBusConnection::disconnectFromBus(QStringLiteral("player"));
  SetNoticeHandler({});
}

TEST(MainWindowWithRealEngine, SlowServerLeavesTheWindowRunningAndStopEndsTheConnection) {
  // The server answers only after 3 s; the window keeps running meanwhile and a Stop ends
  // the connection at once, long before the answer.
  testing::FixtureServer server;
  // The handler shares ownership of the flag, so the flag stays valid for as long as the route
  // does. It is atomic because the server side writes it while the test reads it.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  server.route("/slow", [answered](testing::FixtureConnection& c) {
    // When the pause is cut short, the handler returns without setting the flag. A true flag
    // therefore means that the full 3 s went by with the connection still there.
    if (!c.pause(3000)) return;
    answered->store(true);
    c.send("ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    c.stall();
  });
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });
  engine::EngineOptions options;
  options.sdlDriver = "dummy";
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    window.StationUrl = QString::fromStdString(server.url("/slow"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Stop arrives after 300 ms, a tenth of the server's delay, from within the event loop that
    // the blocked Play keeps running. The window is the timer's context, so the call is dropped if
    // the window is gone.
    QTimer::singleShot(300, &window, [&] { window.cmdStop->click(); });
    window.cmdPlay->click();
    // Still false right after the click returns: Play ended because of the Stop and not because
    // the answer came.
    EXPECT_FALSE(answered->load()) << "Play waited for the server";
    EXPECT_GE(ticks, 3) << "the event loop ran while connecting";
    EXPECT_EQ(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_TRUE(notices.empty());
  }
  // Checked again after the inner block, because destroying the window could itself wait for a
  // connection that is still open.
  EXPECT_FALSE(answered->load()) << "closing the window waited for the server";
  SetNoticeHandler({});
}

// Record from the tray menu while the Icecast station changes its title: one file per
// title in RecordFolder/<station>/, each decodable, without ICY blocks; Stop closes it.
TEST(MainWindowWithRealEngine, RecordSplitsAtTheTitleChangeAndStopCloses) {
  testing::IcecastStation station({.toneHz = 1000, .bitrateKbps = 128, .name = "Loopback Tone FM",
                                .initialTitle = "Sine - First"});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Only a path inside the temporary folder; nothing creates the directory here, so recording has
  // to do that itself.
  const QString folder = dir.filePath(QStringLiteral("recordings"));
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  settings.WriteString("Orvanta", "url", station.url());
  settings.WriteString("Orvanta", "RecordFolder", folder.toStdString());
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });
  engine::EngineOptions options;
  options.sdlDriver = "dummy";
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    window.cmdPlay->click();
    ASSERT_NE(window.Channel, 0u);
    // Triggering the menu action is what a click in the tray menu does. The check mark and the
    // tray hint must follow at once, before the first file exists.
    window.popRecord->trigger();
    EXPECT_TRUE(window.popRecord->isChecked());
    EXPECT_TRUE(window.TrayIcon1->toolTip().contains("Recording"));
    // The recorder pointer is tested first, because without a recording it is empty and must not
    // be dereferenced.
    ASSERT_TRUE(PumpUntil([&] { return window.recorder && !window.recorder->files().empty(); }, 15s));
    // Gives the first title 2.5 s of audio, about 40000 bytes at 128 kbit/s, well above the
    // minimum size checked below.
    PumpUntil([] { return false; }, 2500ms);
    station.setTitle("Square - Second");
    ASSERT_TRUE(PumpUntil([&] { return window.recorder && window.recorder->files().size() >= 2; }, 20s));
    PumpUntil([] { return false; }, 2s);
    // Copied before Stop, which discards the recorder and its list with it.
    const auto files = window.recorder->files();
    window.cmdStop->click();
    EXPECT_FALSE(window.popRecord->isChecked());
    EXPECT_FALSE(window.recorder);
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();

    ASSERT_GE(files.size(), 2u);
    // Counted from the end, since more than two files are allowed. ends_with leaves open what
    // stands before the title in the name.
    EXPECT_TRUE(files[files.size() - 2].filename().string().ends_with(" Sine - First.mp3"))
        << files[files.size() - 2];
    EXPECT_TRUE(files.back().filename().string().ends_with(" Square - Second.mp3")) << files.back();
    for (const auto& file : files) {
      QFile f(QString::fromStdString(file.string()));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
      const QByteArray bytes = f.readAll();
      // StreamTitle is the key inside ICY metadata blocks, so finding it would mean that such a
      // block was written into the audio.
      EXPECT_FALSE(bytes.contains("StreamTitle")) << file;
      // 8000 bytes are half a second at 128 kbit/s, which rules out files that hold a header or a
      // fragment only.
      EXPECT_GT(bytes.size(), 8000) << file;
      // ffprobe decodes it as MP3 from its first byte.
      QProcess probe;
      probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("format=duration"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), QString::fromStdString(file.string())});
      ASSERT_TRUE(probe.waitForFinished(15000));
      EXPECT_EQ(probe.exitCode(), 0) << file;
      // With these options ffprobe prints the bare number of seconds, which converts directly.
      // Output that is no number gives 0 and fails. The limit of 0.4 s lies just below the half
      // second that 8000 bytes make.
      EXPECT_GT(probe.readAllStandardOutput().trimmed().toDouble(), 0.4) << file;
      EXPECT_EQ(file.parent_path().filename().string(), "Loopback Tone FM");
    }
  }
  SetNoticeHandler({});
}

// A station list that names several servers: Play starts the first that answers with
// audio, heard at a PulseAudio null sink; when none does, one box says why the last one
// failed and its details list every address with its reason.
TEST(MainWindowWithRealEngine, StationListsFallBackToTheirNextAddress) {
  testing::IcecastStation station({.toneHz = 1000, .name = "Alternate FM"});
  testing::PulseSink pulse;
  // This process is the sound server's client: SDL's PulseAudio driver reads these.
  for (const auto& [name, value] : pulse.serverEnv()) ::setenv(name.c_str(), value.c_str(), 1);
  testing::FixtureServer server;
  // Reachable and answering 200, but with a web page: this is the address that fails by its
  // content type and not by its connection.
  server.route("/page", [](testing::FixtureConnection& c) {
    c.send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>Listen</body></html>");
  });
  // Nothing listens on port 9 of the loopback.
  const std::string refused = "http://127.0.0.1:9/stream";
  // No route is set for this path, so the server answers 404.
  const std::string gone = server.url("/gone");
  const std::string page = server.url("/page");
  const std::string live = station.url();

  struct Case {
    const char* name;
    std::string path;
    std::string contentType;
    std::string body;
    bool plays;
    QString text;                    // the box's text when it does not
    std::vector<std::string> tried;  // in the details, in this order: address, reason
  };
  // The box carries the error of the last address tried. "/dead.pls" ends with the web page and
  // gives BASS_ERROR_FILEFORM; "/dead.m3u" has the same page first and the refused address last,
  // and gives BASS_ERROR_FILEOPEN. The two lists that play put a dead address first, so they pass
  // only if Play moves on to the second.
  const std::vector<Case> cases = {
      {"pls: refused, then the live station",
       "/radio.pls",
       "audio/x-scpls",
       "[playlist]\nNumberOfEntries=2\nFile1=" + refused + "\nFile2=" + live + "\n",
       true,
       {},
       {}},
      {"m3u: not found, then the live station",
       "/radio.m3u",
       "audio/mpegurl",
       "#EXTM3U\n#EXTINF:-1,Main\n" + gone + "\n#EXTINF:-1,Backup\n" + live + "\n",
       true,
       {},
       {}},
      {"pls: every address dead",
       "/dead.pls",
       "audio/x-scpls",
       "[playlist]\nNumberOfEntries=3\nFile1=" + refused + "\nFile2=" + gone + "\nFile3=" + page + "\n",
       false,
       "Error\r\n(error code: BASS_ERROR_FILEFORM)",
       {"1. " + refused, "Connection refused", "2. " + gone, "HTTP 404 Not Found", "3. " + page,
        "Not an audio stream: the server sent content type \"text/html\"."}},
      {"m3u: every address dead",
       "/dead.m3u",
       "audio/x-mpegurl",
       page + "\n" + refused + "\n",
       false,
       "Error\r\n(error code: BASS_ERROR_FILEOPEN)",
       {"1. " + page, "Not an audio stream", "2. " + refused, "Connection refused"}},
  };

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  std::vector<Notice> notices;
  // Whole notices are kept here, because the details are checked as well as the text.
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n); });
  engine::EngineOptions options;
  // The sound has to reach the null sink to be recorded, so the silent driver of the other tests
  // will not do. The environment for it is set above, before the engine is created.
  options.sdlDriver = "pulseaudio";
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The route's handler captures these copies by value, so it owns its strings and does not
      // depend on the loop variable.
      const std::string type = c.contentType;
      const std::string body = c.body;
      server.route(c.path, [=](testing::FixtureConnection& conn) {
        conn.send("HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + body);
      });
      notices.clear();
      window.StationUrl = QString::fromStdString(server.url(c.path));
      window.cmdPlay->click();  // returns once connected and buffered, or failed
      if (c.plays) {
        EXPECT_TRUE(notices.empty()) << notices.front().details.toStdString();
        ASSERT_NE(window.Channel, 0u);
        const std::filesystem::path wav = dir.filePath(QStringLiteral("heard.wav")).toStdString();
        pulse.startRecording(wav);
        // A channel number alone does not prove sound, so 2 s are recorded from the sink. More
        // than 1.5 s of it must be active, which leaves up to half a second of silence for the
        // start, and the tone within 20 Hz of 1000 identifies the live station.
        ASSERT_TRUE(pulse.waitUntilRecorded(2.0, 20s)) << pulse.diagnostics();
        pulse.stopRecording();
        const testing::AudioStats heard = testing::analyzeWav(wav);
        EXPECT_GT(heard.activeSeconds, 1.5);
        EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);
        // Stops the station so that the next case starts in silence and its recording cannot pick
        // up this one.
        window.cmdStop->click();
        continue;
      }
      EXPECT_EQ(window.Channel, 0u);
      ASSERT_EQ(notices.size(), 1u) << "one box for the whole list";
      EXPECT_EQ(notices[0].text, c.text);
      const std::string details = notices[0].details.toStdString();
      EXPECT_TRUE(details.starts_with("Station: " + server.url(c.path) + "\nReason: ")) << details;
      // Each search starts behind the previous match, so the pieces must appear in the listed
      // order: "1. " with its address, its reason, then "2. " and so on. If one is missing, the
      // position stays and the remaining pieces are still looked for.
      std::size_t at = 0;
      for (const std::string& piece : c.tried) {
        const std::size_t found = details.find(piece, at);
        EXPECT_NE(found, std::string::npos) << "\"" << piece << "\" in order in:\n" << details;
        if (found != std::string::npos) at = found + piece.size();
      }
    }
  }
  SetNoticeHandler({});
  // The variables belong to the whole process. Left set, they would point later tests at a sound
  // server that ends with this one.
  for (const auto& [name, value] : pulse.serverEnv()) ::unsetenv(name.c_str());
}

}  // namespace
}  // namespace orvanta
