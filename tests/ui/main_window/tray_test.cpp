// The tray icon and its menus, the drawn pictures, the show/hide toggle, About from the
// menu, and the start-with-login switch.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <fstream>

#include "platform/autostart_unix.h"
#include "platform/executable_path.h"
#include "platform/autostart.h"
#include "shell_fixture.h"
#include "ui/dialogs/about_box.h"
#include "ui/look/icons.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// Works the tray icon, its menus and the login switch of a started window, and checks the drawn
// pictures by their pixels. Render turns an icon into an image of one size, so two icons count as
// the same when their images match, and OpaquePixels tells a drawn picture from an empty one.
// ExpectMenu uses both to hold a menu against a table. Messages the window raises are read from
// notices, and the login entry is a real file under the test's own folder.
QImage Render(const QIcon& icon, int px) {
  return icon.pixmap(QSize(px, px)).toImage();
}

// Faint edge pixels count too, as any alpha above 0 will do. A blank 24 x 24 image gives 0, a
// fully painted one 576.
int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  }
  return count;
}

struct MenuItem {
  const char* name;
  const char* caption;  // empty: separator
  // Not read for a separator, so the tables simply hold 0 there.
  int picture;  // -1: a picture of its own (an added item), not from the list
};

void ExpectMenu(const QMenu* menu, const QList<QIcon>& pictures, const std::vector<MenuItem>& expected) {
  const QList<QAction*> actions = menu->actions();
  // Must be fatal: the loop indexes the actions by table position, and a shorter menu would be
  // read past its end.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->objectName(), QLatin1String(expected[i].name));
    if (expected[i].caption[0] == '\0') {
      EXPECT_TRUE(action->isSeparator()) << expected[i].name;
      continue;
    }
    EXPECT_EQ(action->text(), QString::fromUtf8(expected[i].caption));
    if (expected[i].picture < 0) {
      EXPECT_FALSE(action->icon().isNull()) << expected[i].name;
      // With no list picture to compare against, it is enough that something is drawn: more than
      // 72 of the 576 pixels.
      EXPECT_GT(OpaquePixels(Render(action->icon(), 24)), 24 * 24 / 8) << expected[i].name;
      continue;
    }
    EXPECT_EQ(Render(action->icon(), 24), Render(pictures[expected[i].picture], 24)) << expected[i].name;
  }
}

TEST_F(ShellTest, TrayMenuHasItsItemsInOrderWithTheirPictures) {
  TfrmMain& w = Start();
  ExpectMenu(w.popTray, w.PngImageList24,
             {{"popHide", "Show\\hide main window", 9},
              {"popResetPOs", "Reset position", 2},
              {"popWidget", "Widget", 10},
              {"popAbout", "About", 0},
              {"popSep", "", 0},
              {"popPlay", "Play", 3},
              {"popPause", "Pause", 4},
              {"popStop", "Stop", 5},
              // Items added later join as one group behind one separator, Exit stays last.
              {"popSepExtras", "", 0},
              {"popRecord", "Record", -1},
              {"popSleepMenu", "Sleep timer", -1},
              {"popStationsMenu", "Stations", -1},
              {"popFindStations", "Find stations...", -1},
              {"popImportStations", "Import stations...", -1},
              {"popExportStations", "Export stations...", -1},
              {"popHistory", "History...", -1},
              {"popOutputDeviceMenu", "Output device", -1},
              {"popNormalize", "Even out loudness", -1},
              {"popSep2", "", 0},
              {"popExit", "Exit", 6}});
  // These numbers index imglist32, not the tray's list, so picture 2 here is another one than
  // picture 2 above. Two entries share it.
  ExpectMenu(w.popPLaylist, w.imglist32,
             {{"popDelSel", "Delete selected", 1},
              {"popAddStation", "Add new station", 0},
              {"mnuEditManually", "Edit manually...", 2},
              {"mnuSepExtras", "", 0},
              {"popEditStation", "Edit station...", 2},
              {"mnuFindStations", "Find stations...", -1},
              {"mnuImportStations", "Import stations...", -1},
              {"mnuExportStations", "Export stations...", -1},
              {"mnuHistory", "History...", -1}});
  EXPECT_EQ(w.TrayIcon1->contextMenu(), w.popTray);
  // Each menu shows its pictures at the size its list is drawn for.
  EXPECT_EQ(w.popTray->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w.popTray), 24);
  EXPECT_EQ(w.popPLaylist->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w.popPLaylist), 32);
}

TEST_F(ShellTest, TrayIconCarriesTheApplicationIconAndTheCaptionAsHint) {
  TfrmMain& w = Start();
  EXPECT_EQ(Render(w.TrayIcon1->icon(), 22), Render(ApplicationIcon(), 22));
  EXPECT_EQ(w.TrayIcon1->toolTip(), QStringLiteral("Orvanta - internet radio client by Morvessa"));
}

TEST(Pictures, AreDrawnDistinctAndSharpAtEverySize) {
  const QList<QIcon> small = MakePngImageList24();
  const QList<QIcon> large = MakeImgList32();
  ASSERT_EQ(small.size(), 12);
  ASSERT_EQ(large.size(), 3);
  QList<QIcon> all = small + large;
  all << ApplicationIcon();
  for (qsizetype i = 0; i < all.size(); ++i) {
    for (const int px : {16, 24, 32, 96}) {
      const QImage image = Render(all[i], px);
      // QIcon may return a pixmap smaller than asked for but does not enlarge one, so an icon that
      // held only small bitmaps would fail here at 96.
      ASSERT_EQ(image.size(), QSize(px, px));
      const int opaque = OpaquePixels(image);
      // Rules out an almost empty picture: at 16 pixels a side more than 25 must be painted, at 96
      // more than 921.
      EXPECT_GT(opaque, px * px / 10) << "picture " << i << " at " << px;
      EXPECT_LT(opaque, px * px) << "picture " << i << " has no transparent surround at " << px;
    }
    // Drawn anew for the size, not an enlarged small bitmap: the large rendering has
    // more distinct colours along its anti-aliased edges than the small one scaled up.
    const QImage big = Render(all[i], 96);
    const QImage blown = Render(all[i], 24).scaled(96, 96);
    EXPECT_NE(big, blown) << i;
    // Looking only at earlier pictures compares each pair once and never a picture with itself.
    // The application icon is last, so it is held against all the others.
    for (qsizetype j = 0; j < i; ++j) EXPECT_NE(Render(all[i], 24), Render(all[j], 24)) << i << " vs " << j;
  }
}

TEST_F(ShellTest, ShowHideToggleFromTheMenu) {
  TfrmMain& w = Start();
  w.show();
  w.popHide->trigger();
  EXPECT_FALSE(w.isVisible());
  w.popHide->trigger();
  EXPECT_TRUE(w.isVisible());
  w.TrayIcon1DblClick();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ShellTest, TrayIconDoubleClickTogglesTheMainWindow) {
  TfrmMain& w = Start();
  // The window has not been shown yet, so the first double click shows it. Emitting the signal
  // tests the connection as well, which a direct call of TrayIcon1DblClick does not. A single
  // click must change nothing.
  emit w.TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());
  emit w.TrayIcon1->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(w.isVisible());
  emit w.TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ShellTest, AboutFromTheMenuShowsTheText) {
  TfrmMain& w = Start();
  // An unusual title shows that the box takes its caption from the application title when it is
  // opened.
  SetApplicationTitle(QStringLiteral("Caption of the moment"));
  w.popAbout->trigger();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].caption, QStringLiteral("Caption of the moment"));
  EXPECT_EQ(notices[0].text, AboutBoxText(QStringLiteral("1.0.7950.25842")));
  // Twenty pieces mean 19 line breaks; empty lines count as pieces.
  EXPECT_EQ(notices[0].text.split('\n').size(), 20);
  EXPECT_EQ(notices[0].icon, NoticeIcon::None);
}

TEST_F(ShellTest, LoginSwitchWritesAndDeletesTheEntry) {
  TfrmMain& w = Start();
  const fs::path entry = AutostartEntryPath(ExecutablePath());
  EXPECT_EQ(entry.parent_path(), dir.path() / "config" / "autostart");
  EXPECT_FALSE(w.swAutoRunWindows->isChecked());
  w.swAutoRunWindows->setChecked(true);
  EXPECT_TRUE(fs::is_regular_file(entry));
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(entry.filename().string().rfind("Orvanta-", 0), 0u);
  w.swAutoRunWindows->setChecked(false);
  EXPECT_FALSE(fs::exists(entry));
  w.swAutoRunWindows->setChecked(false);  // the same state: nothing runs
  EXPECT_TRUE(notices.empty());
}

TEST_F(ShellTest, AFailedLoginRegistrationIsReportedAndTheSwitchStaysOn) {
  TfrmMain& w = Start();
  fs::create_directories(dir.path() / "config");
  // A plain file under the folder's name makes it impossible to create the entry, even for root,
  // whom missing write permission would not stop. The parent folder has to exist first, since
  // ofstream creates none, and the temporary stream closes the file before the switch is turned
  // on.
  std::ofstream(dir.path() / "config" / "autostart") << "a file where the folder belongs";
  w.swAutoRunWindows->setChecked(true);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.toStdString(),
            "Failed to set data for '" + AutoRunValueName(ExecutablePath()) + "'");
  EXPECT_EQ(notices[0].icon, NoticeIcon::Error);
  EXPECT_TRUE(w.swAutoRunWindows->isChecked());
}

}  // namespace
}  // namespace orvanta::testing
