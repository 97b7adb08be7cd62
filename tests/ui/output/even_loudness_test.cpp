// The tray item "Even out loudness" on the scripted engine: its place among the added items
// (Exit last), its setting `Normalize`, and the station gains kept in [loudness] and handed
// back to the engine at the next start.
#include "ui/output/even_loudness.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <fstream>
#include <sstream>

#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

class EvenLoudnessTest : public MainWindowTest {
 protected:
  QStringList TrayNames() const {
    QStringList names;
    for (QAction* action : window->popTray->actions()) names << action->objectName();
    return names;
  }
  QAction* Item() const { return window->findChild<QAction*>(QStringLiteral("popNormalize")); }
  std::string Ini() const {
    std::ifstream in(iniPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(EvenLoudnessTest, JoinsTheAddedItemsBeforeExitAndIsStoredAsNormalize) {
  const struct {
    const char* ini;
    bool checked;
  } cases[] = {{"", false}, {"[Orvanta]\nNormalize=1\n", true}, {"[Orvanta]\nNormalize=0\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    window.reset();
    engine.normalize.reset();
    WriteIni(c.ini);
    Start();
    const QStringList names = TrayNames();
    ASSERT_TRUE(names.contains("popNormalize"));
    // In the group behind the added items' separator, after the output device; Exit last.
    EXPECT_GT(names.indexOf("popNormalize"), names.indexOf("popSepExtras"));
    EXPECT_EQ(names.indexOf("popNormalize"), names.indexOf("popOutputDeviceMenu") + 1);
    EXPECT_LT(names.indexOf("popNormalize"), names.indexOf("popSep2"));
    EXPECT_EQ(names.back(), "popExit");
    QAction* item = Item();
    EXPECT_EQ(item->text(), "Even out loudness");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(item->isChecked(), c.checked);
    ASSERT_TRUE(engine.normalize.has_value());
    EXPECT_EQ(*engine.normalize, c.checked) << "the engine starts as the file says";
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "Normalize", "<absent>"), c.checked ? "0" : "1");
    EXPECT_EQ(*engine.normalize, !c.checked);
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "Normalize", "<absent>"), c.checked ? "1" : "0");
    EXPECT_EQ(*engine.normalize, c.checked);
  }
}

TEST_F(EvenLoudnessTest, StationGainsAreKeptInLoudnessAndGivenBackAtTheNextStart) {
  WriteIni("[loudness]\nhttp://127.0.0.1:9/a=-6.5\nhttp://127.0.0.1:9/b?x%3D1=3.0\nhttp://bad=loud\n");
  Start();
  // What the file holds, "=" restored in the address; a value that is no number is left out.
  EXPECT_EQ(engine.stationGains, (std::map<std::string, double>{{"http://127.0.0.1:9/a", -6.5},
                                                                {"http://127.0.0.1:9/b?x=1", 3.0}}));

  // The engine measured two stations meanwhile: kept when the stream is let go, not before.
  window->playback.Play(QStringLiteral("http://127.0.0.1:9/a"));
  engine.stationGains["http://127.0.0.1:9/a"] = -8.04;
  engine.stationGains["http://127.0.0.1:9/c?id=7&fmt=mp3"] = 11.96;
  EXPECT_EQ(settings->ReadString("loudness", "http://127.0.0.1:9/a", ""), "-6.5");
  window->playback.Stop();
  EXPECT_EQ(settings->ReadString("loudness", "http://127.0.0.1:9/a", ""), "-8.0");
  EXPECT_EQ(settings->ReadString("loudness", "http://127.0.0.1:9/c?id%3D7&fmt%3Dmp3", ""), "12.0");
  EXPECT_EQ(settings->ReadString("loudness", "http://127.0.0.1:9/b?x%3D1", ""), "3.0") << "unchanged";

  // The program ends: the last measurement is written too.
  engine.stationGains["http://127.0.0.1:9/a"] = -7.5;
  window.reset();
  EXPECT_EQ(settings->ReadString("loudness", "http://127.0.0.1:9/a", ""), "-7.5");

  // The next start hands every one of them back.
  engine.stationGains.clear();
  Start();
  EXPECT_EQ(engine.stationGains,
            (std::map<std::string, double>{{"http://127.0.0.1:9/a", -7.5},
                                           {"http://127.0.0.1:9/b?x=1", 3.0},
                                           {"http://127.0.0.1:9/c?id=7&fmt=mp3", 12.0}}));
  EXPECT_EQ(Ini().find("[Orvanta]\nNormalize"), std::string::npos) << "the switch is not written unasked";
}

TEST(EvenLoudnessKeys, AddressesWithEqualsAndPercentComeBackWhole) {
  const char* urls[] = {"http://a/b", "http://a/b?c=d", "http://a/%3D=x", "http://a/100%25"};
  for (const char* url : urls) {
    const std::string key = EvenLoudness::KeyOf(url);
    EXPECT_EQ(key.find('='), std::string::npos) << url;
    EXPECT_EQ(EvenLoudness::UrlOf(key), url);
  }
}

}  // namespace
}  // namespace orvanta::testing
