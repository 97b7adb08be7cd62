// The title history in the main window on the scripted engine: what becomes an entry, the
// History window's filters, Copy, "Search the web", CSV export read back by Python's csv
// module, Clear, the limit and its default, a pause that does not count, a restart, and a
// damaged or unreadable database.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QUrlQuery>
#include <QtTest/QTest>
#include <functional>

#include "history/history_store.h"
#include "support/pump_until.h"
#include "ui/history/history_actions.h"
#include "ui/history/history_model.h"
#include "ui/history/history_window.h"
#include "ui/history/title_history.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

using history::HistoryEntry;

class HistoryTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dbPath = dir.filePath(QStringLiteral("Orvanta-history.sqlite"));
    WriteIni(
        "[Orvanta]\nurl=http://127.0.0.1:9/jazz\n"
        "[urls]\nJazz FM=http://127.0.0.1:9/jazz\nTalk, Radio=http://127.0.0.1:9/talk\n");
  }

  TitleHistory& StartWithHistory() {
    Start();
    HistoryActions* actions = HistoryActions::Of(*window);
    EXPECT_NE(actions, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return actions->history().loaded(); }));
    return actions->history();
  }

  // Plays the list's station `row`; returns the stream's handle.
  HSTREAM PlayRow(int row) {
    window->SetItemIndex(row);
    window->PlaySelectedStation();
    return window->Channel;
  }

  // The stream sends `title`; the poller reads it.
  void Send(HSTREAM handle, const std::string& title) {
    engine.tags[handle].meta = "StreamTitle='" + title + "';";
    window->tmrMetaTimer();
  }

  static std::vector<std::string> Titles(const TitleHistory& history) {
    std::vector<std::string> titles;
    for (const HistoryEntry& e : history.entries()) titles.push_back(e.title);
    return titles;
  }

  QString dbPath;
};

TEST_F(HistoryTest, EachTitleIsOneEntryWithItsStationAndRepeatsAddNone) {
  TitleHistory& history = StartWithHistory();
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  HSTREAM jazz = PlayRow(0);
  ASSERT_NE(jazz, 0u);
  Send(jazz, "Jazz FM");  // the station's own name is no title
  Send(jazz, "Miles Davis - So What");
  Send(jazz, "Miles Davis - So What");  // the same again
  Send(jazz, "");
  Send(jazz, "Miles Davis - So What");  // and after a gap
  Send(jazz, "Bill Evans - Peace Piece");
  jazz = PlayRow(0);  // a reconnect: a new stream sends the same title
  Send(jazz, "Bill Evans - Peace Piece");
  Send(jazz, "Chet Baker - Alone Together");
  const HSTREAM talk = PlayRow(1);
  Send(talk, "News, \"hourly\"");

  EXPECT_EQ(Titles(history), (std::vector<std::string>{"Miles Davis - So What", "Bill Evans - Peace Piece",
                                                       "Chet Baker - Alone Together", "News, \"hourly\""}));
  const auto& entries = history.entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].station, "Jazz FM");
  EXPECT_EQ(entries[0].url, "http://127.0.0.1:9/jazz");
  EXPECT_EQ(entries[3].station, "Talk, Radio");
  EXPECT_EQ(entries[3].url, "http://127.0.0.1:9/talk");
  for (const HistoryEntry& e : entries) {
    EXPECT_GE(e.startedMs, start);
    EXPECT_LE(e.startedMs, QDateTime::currentMSecsSinceEpoch());
  }
  EXPECT_LT(entries[0].id, entries[3].id);

  // What the window keeps in memory is what the database holds after a restart.
  const std::vector<std::string> before = Titles(history);
  window.reset();
  TitleHistory& again = StartWithHistory();
  EXPECT_EQ(Titles(again), before);
  ASSERT_EQ(again.entries().size(), 4u);
  EXPECT_EQ(again.entries()[3].station, "Talk, Radio");
  // New entries go on after the stored ones.
  Send(PlayRow(0), "Dave Brubeck - Take Five");
  ASSERT_EQ(again.entries().size(), 5u);
  EXPECT_GT(again.entries()[4].id, again.entries()[3].id);
}

TEST_F(HistoryTest, TheWindowFiltersCopiesSearchesExportsAndClears) {
  TitleHistory& history = StartWithHistory();
  const HSTREAM jazz = PlayRow(0);
  Send(jazz, "Miles Davis - So What");
  Send(jazz, "Bill Evans, Trio - \"Waltz\" for Débby");
  const HSTREAM talk = PlayRow(1);
  Send(talk, "Morning news");

  // Ctrl+H in the main window opens it; it is not modal.
  window->show();
  window->activateWindow();
  auto* shortcut = window->findChild<QShortcut*>(QStringLiteral("shortcutHistory"));
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+H")));
  emit shortcut->activated();
  HistoryWindow* w = HistoryActions::Of(*window)->window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  ASSERT_EQ(w->shownCount(), 3);
  EXPECT_EQ(w->shownTitle(0), QStringLiteral("Morning news"));  // newest first
  EXPECT_EQ(w->shownTitle(2), QStringLiteral("Miles Davis - So What"));

  // Live: a title that comes while it is open is on top at once.
  Send(talk, "Weather");
  ASSERT_EQ(w->shownCount(), 4);
  EXPECT_EQ(w->shownTitle(0), QStringLiteral("Weather"));

  // The filter matches title and station, letter case ignored, as it is typed.
  const struct {
    const char* typed;
    std::vector<QString> shown;
  } filters[] = {
      {"DAVIS", {QStringLiteral("Miles Davis - So What")}},
      {"talk", {QStringLiteral("Weather"), QStringLiteral("Morning news")}},
      {"débby", {QStringLiteral("Bill Evans, Trio - \"Waltz\" for Débby")}},
      {"nothing like it", {}},
      {"",
       {QStringLiteral("Weather"), QStringLiteral("Morning news"),
        QStringLiteral("Bill Evans, Trio - \"Waltz\" for Débby"), QStringLiteral("Miles Davis - So What")}},
  };
  for (const auto& f : filters) {
    w->txtFilter->clear();
    // Key by key, as typed (any letter, not only ASCII).
    for (const QChar c : QString::fromUtf8(f.typed)) {
      QTest::sendKeyEvent(QTest::Click, w->txtFilter, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    std::vector<QString> shown;
    for (int row = 0; row < w->shownCount(); ++row) shown.push_back(w->shownTitle(row));
    EXPECT_EQ(shown, f.shown) << f.typed;
  }

  // The station filter lists each station once.
  ASSERT_EQ(w->cboStation->count(), 3);
  w->cboStation->setCurrentIndex(w->cboStation->findText(QStringLiteral("Jazz FM")));
  ASSERT_EQ(w->shownCount(), 2);
  EXPECT_EQ(w->shownTitle(0), QStringLiteral("Bill Evans, Trio - \"Waltz\" for Débby"));

  // Copy (and Ctrl+C in the list) puts the title on the clipboard.
  w->lstHistory->setFocus();
  w->lstHistory->setCurrentIndex(w->filter().index(1, 0));
  QApplication::clipboard()->clear();
  w->cmdCopy->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Miles Davis - So What"));
  QApplication::clipboard()->clear();
  auto* copy = w->findChild<QAction*>(QStringLiteral("actCopy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Miles Davis - So What"));

  // "Search the web" opens the setting's address with the title in place of %s.
  settings->WriteString("Orvanta", "HistorySearchUrl", "https://search.example/find?q=%s&x=1");
  w->cmdSearch->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].host(), QStringLiteral("search.example"));
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("Miles Davis - So What"));
  // Anything but a web address is not opened.
  settings->WriteString("Orvanta", "HistorySearchUrl", "file:///etc/passwd?%s");
  w->cmdSearch->click();
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_FALSE(notices.empty());

  // Export writes what is shown, newest first; Python's csv module reads it back.
  w->cboStation->setCurrentIndex(0);
  const QString csvPath = dir.filePath(QStringLiteral("history.csv"));
  ASSERT_TRUE(w->ExportTo(csvPath));
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import csv,json,sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    print(json.dumps(list(csv.reader(f, strict=True))))"),
                csvPath});
  ASSERT_TRUE(python.waitForFinished(20000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0].toArray().toVariantList(),
            (QVariantList{"Started", "Title", "Station", "Address", "Played (s)"}));
  EXPECT_EQ(rows[1].toArray()[1].toString(), QStringLiteral("Weather"));
  EXPECT_EQ(rows[3].toArray()[1].toString(), QStringLiteral("Bill Evans, Trio - \"Waltz\" for Débby"));
  EXPECT_EQ(rows[3].toArray()[2].toString(), QStringLiteral("Jazz FM"));
  EXPECT_EQ(rows[2].toArray()[2].toString(), QStringLiteral("Talk, Radio"));
  EXPECT_EQ(rows[2].toArray()[3].toString(), QStringLiteral("http://127.0.0.1:9/talk"));
  EXPECT_TRUE(QDateTime::fromString(rows[4].toArray()[0].toString(), Qt::ISODate).isValid());
  // Lines end in CRLF.
  QFile csv(csvPath);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(csv.readLine().endsWith("\r\n"));

  // Clear asks first; "No" keeps everything.
  w->confirmClear = [](QWidget*) { return false; };
  w->cmdClear->click();
  EXPECT_EQ(history.entries().size(), 4u);
  w->confirmClear = [](QWidget*) { return true; };
  w->cmdClear->click();
  EXPECT_TRUE(history.entries().empty());
  EXPECT_EQ(w->shownCount(), 0);
  EXPECT_EQ(w->cboStation->count(), 1);
  // Gone from the disk too.
  window.reset();
  history::HistoryStore store;
  EXPECT_TRUE(store.Open(dbPath.toStdString()).entries.empty());
}

TEST_F(HistoryTest, TheWindowKeepsItsSizeAndPlaceAndIsInBothMenus) {
  StartWithHistory();
  HistoryActions* actions = HistoryActions::Of(*window);
  EXPECT_TRUE(window->popTray->actions().contains(actions->popHistory));
  EXPECT_TRUE(window->popPLaylist->actions().contains(actions->mnuHistory));
  actions->mnuHistory->trigger();
  HistoryWindow* w = actions->window();
  ASSERT_NE(w, nullptr);
  w->resize(640, 360);
  w->move(30, 40);
  const QPoint place = w->pos();
  w->close();
  window.reset();

  Start();
  HistoryActions::Of(*window)->popHistory->trigger();
  HistoryWindow* again = HistoryActions::Of(*window)->window();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->size(), QSize(640, 360));
  EXPECT_EQ(again->pos(), place);
}

TEST_F(HistoryTest, EscClosesTheWindow) {
  Start();
  QPointer<HistoryWindow> w = HistoryActions::Of(*window)->ShowHistory();
  ASSERT_FALSE(w.isNull());
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w.data(),
                  Qt::Key_Escape);
  EXPECT_TRUE(w.isNull() || !w->isVisible());
}

TEST_F(HistoryTest, TheLimitDropsTheOldestAndZeroKeepsNone) {
  const struct {
    const char* limit;  // null: not in the settings file
    int used;
    std::vector<std::string> kept;
  } cases[] = {
      {nullptr, 20000, {"T1", "T2", "T3", "T4"}},
      {"-3", 20000, {"T1", "T2", "T3", "T4"}},
      {"2", 2, {"T3", "T4"}},
      {"0", 0, {}},
  };
  for (const auto& c : cases) {
    const std::string name = c.limit ? c.limit : "(default)";
    QFile::remove(dbPath);
    if (c.limit) {
      settings->WriteString("Orvanta", "HistoryLimit", c.limit);
    } else {
      settings->DeleteKey("Orvanta", "HistoryLimit");
    }
    TitleHistory& history = StartWithHistory();
    EXPECT_EQ(history.limit(), c.used) << name;
    const HSTREAM jazz = PlayRow(0);
    for (const char* title : {"T1", "T2", "T3", "T4"}) Send(jazz, title);
    EXPECT_EQ(Titles(history), c.kept) << name;
    window.reset();
    history::HistoryStore store;
    std::vector<std::string> stored;
    for (const HistoryEntry& e : store.Open(dbPath.toStdString()).entries) stored.push_back(e.title);
    EXPECT_EQ(stored, c.kept) << name;
  }
}

TEST_F(HistoryTest, APauseDoesNotCountInThePlayedTime) {
  TitleHistory& history = StartWithHistory();
  PlaybackController& playback = window->playback;
  const HSTREAM jazz = PlayRow(0);
  ASSERT_EQ(playback.state(), PlaybackController::State::Playing);
  // Marks on a steady clock around each step: the time the history counts lies between
  // what surely played and what may have played, and the pause is outside both.
  QElapsedTimer clock;
  clock.start();
  Send(jazz, "Miles Davis - So What");
  const qint64 titled = clock.elapsed();
  QTest::qWait(300);
  const qint64 beforePause = clock.elapsed();
  playback.TogglePause();
  const qint64 paused = clock.elapsed();
  ASSERT_EQ(playback.state(), PlaybackController::State::Paused);
  QTest::qWait(1500);
  const qint64 beforeResume = clock.elapsed();
  playback.TogglePause();
  const qint64 resumed = clock.elapsed();
  ASSERT_EQ(playback.state(), PlaybackController::State::Playing);
  QTest::qWait(300);
  const qint64 beforeStop = clock.elapsed();
  playback.Stop();
  const qint64 stopped = clock.elapsed();

  ASSERT_EQ(history.entries().size(), 1u);
  const qint64 played = history.entries()[0].playedMs;
  constexpr qint64 kClockSlack = 2;  // two millisecond clocks, each rounding down
  EXPECT_GE(played, (beforePause - titled) + (beforeStop - resumed) - kClockSlack);
  EXPECT_LE(played, paused + (stopped - beforeResume) + kClockSlack);
  EXPECT_LE(played, stopped - 1500 + kClockSlack);  // the pause lasted at least 1500 ms
  // The database holds the same time.
  history.Flush();
  window.reset();
  history::HistoryStore store;
  const auto stored = store.Open(dbPath.toStdString()).entries;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].playedMs, played);
}

TEST_F(HistoryTest, AnUnreadableDatabaseIsMovedAsideWithAMessageAndANewOneStarts) {
  // Made where the database goes; what the moved file or folder must still hold.
  const struct {
    const char* name;
    std::function<void()> make;
    QString keptFile;  // below the moved path ("" for the path itself)
    QByteArray kept;
  } cases[] = {
      {"garbage",
       [&] {
         QFile garbage(dbPath);
         ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
         garbage.write(QByteArray(4096, 'g'));
       },
       QString(), QByteArray(4096, 'g')},
      // Not even root can read a folder as a database.
      {"a folder",
       [&] {
         ASSERT_TRUE(QDir().mkpath(dbPath));
         QFile inside(dbPath + QStringLiteral("/notes.txt"));
         ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
         inside.write("kept");
       },
       QStringLiteral("/notes.txt"), QByteArray("kept")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& old : QDir(dir.path()).entryList({QStringLiteral("Orvanta-history.sqlite*")})) {
      QFile::remove(dir.filePath(old));
      QDir(dir.filePath(old)).removeRecursively();
    }
    notices.clear();
    c.make();
    TitleHistory& history = StartWithHistory();
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("could not be read")))
        << notices[0].text.toStdString();
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("Orvanta-history.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(notices[0].text.contains(aside[0]));
    QFile moved(dir.filePath(aside[0]) + c.keptFile);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), c.kept);

    Send(PlayRow(0), "Fresh start");
    EXPECT_EQ(Titles(history), std::vector<std::string>{"Fresh start"});
    window.reset();
    history::HistoryStore store;
    const auto reopened = store.Open(dbPath.toStdString());
    EXPECT_TRUE(reopened.movedAside.empty());
    ASSERT_EQ(reopened.entries.size(), 1u);
  }
}

TEST_F(HistoryTest, ADatabaseThatCanBeNeitherReadNorMovedAsideLeavesTheTitlesInMemoryWithAMessage) {
  Start();
  // Its ".damaged-<time>" name would be longer than a file name may be: renaming it fails
  // for root as for anyone.
  const QString path = dir.filePath(QString(240, QLatin1Char('h')));
  {
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'g'));
  }
  TitleHistory history(window->playback, path.toStdString(), 100, {});
  QStringList problems;
  QObject::connect(&history, &TitleHistory::problem, [&](const QString& text) { problems << text; });
  ASSERT_TRUE(PumpUntil([&] { return history.loaded(); }));
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains(path)) << problems[0].toStdString();
  EXPECT_TRUE(problems[0].contains(QStringLiteral("could not be moved aside"))) << problems[0].toStdString();
  EXPECT_TRUE(problems[0].contains(QStringLiteral("kept only until Orvanta ends")))
      << problems[0].toStdString();

  // The program plays on and the window lists what played; the file is left as it was.
  Send(PlayRow(0), "Only in memory");
  EXPECT_EQ(Titles(history), std::vector<std::string>{"Only in memory"});
  history.Flush();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray(4096, 'g'));
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("hhh*")}).size(), 1);
}

}  // namespace
}  // namespace orvanta::testing
