// The "Find stations" window against a fake of the directory's API on 127.0.0.1: search,
// paging, sorting, Listen, Add, cancelling, logos, every bad answer's message, and the
// window's own place in the settings file. The engine is the scripted fake.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "fake_directory.h"
#include "orvanta/build_config.h"
#include "directory/client/directory_client.h"
#include "support/pump_until.h"
#include "ui/find_stations/find_stations_window.h"
#include "ui/find_stations/station_directory_actions.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// Runs the event loop for the whole time, whatever happens. It serves the checks that something
// does not happen; where an event is expected, PumpUntil stops as soon as it has come.
void Pump(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Turns the client's message constants into QStrings, so they can be compared with the label and
// filled in with arg().
QString Text(const char* text) {
  return QString::fromLatin1(text);
}

// 120 jazz stations with distinct click counts, in no particular order, and some others.
QJsonObject JazzConfig() {
  QJsonArray stations;
  for (int i = 0; i < 120; ++i) {
    // 37 and 120 have no common factor, so i * 37 % 120 takes each value from 0 to 119 once. For i
    // = 4 it is 148 % 120 = 28, which gives 285 clicks. The counts run from 5 to 1195 in steps of
    // 10.
    const int clicks = (i * 37) % 120 * 10 + 5;  // a permutation: 5, 375, ...
    stations.append(DirectoryEntry(QStringLiteral("Jazz %1").arg(clicks),
                                   QStringLiteral("http://127.0.0.1:9/jazz%1").arg(clicks), clicks));
  }
  // The equals sign and the quotes are there for the test that stores this name in the settings
  // file.
  stations.append(
      DirectoryEntry(QStringLiteral("Rock = Roll \"Live\""), QStringLiteral("http://127.0.0.1:9/rock"), 7));
  // Has the address that Open() stores under "Already", and the lowest click count, so it comes
  // last by popularity. It brings the jazz stations to 121.
  stations.append(
      DirectoryEntry(QStringLiteral("Jazz Listed"), QStringLiteral("http://127.0.0.1:9/listed"), 1));
  return {{QStringLiteral("stations"), stations}};
}

// Drives the real window against one fake directory shared by the suite. A test calls Directory()
// first, which replaces the configuration and empties the request log, then Open(), which starts
// the program with that address. Request counts in a test therefore begin at zero.
class FindStationsTest : public MainWindowTest {
 protected:
  // One fake for the whole suite (an interpreter start costs a second on a busy machine);
  // each test gives it its own configuration.
  static void SetUpTestSuite() { shared_ = new FakeDirectory({}); }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  static FakeDirectory& Directory(const QJsonObject& config) {
    shared_->setConfig(config);
    return *shared_;
  }
  static inline FakeDirectory* shared_ = nullptr;

  FindStationsWindow& Open(const FakeDirectory& directory) {
    // The settings must be on disk before Start(). Of the two stored stations, "Jazz 1195" has the
    // name of a directory station but another address, and "Already" has the address of "Jazz
    // Listed" but another name, so clashes of name and of address can be told apart.
    WriteIni("[Orvanta]\nDirectoryUrl=" + directory.url().toStdString() +
             "\n[urls]\nJazz 1195=http://elsewhere.example/\nAlready=http://127.0.0.1:9/listed\n");
    Start();
    StationDirectoryActions* actions = StationDirectoryActions::Of(*window);
    EXPECT_NE(actions, nullptr);
    actions->popFindStations->trigger();
    return *actions->findWindow();
  }

  // Starts the search directly instead of waiting for a pause in typing. True means only that the
  // search has ended, perhaps with an error, so callers check the status or the rows themselves.
  static bool Search(FindStationsWindow& w, const QString& name) {
    w.txtName->setText(name);
    w.Search();
    // Longer than the client's own timeout, so every search ends one way or another.
    return PumpUntil([&] { return !w.client().searching(); }, std::chrono::milliseconds(DirectoryClient::kDefaultTimeoutMs + 5000));
  }

  static QStringList Column(FindStationsWindow& w, int column) {
    QStringList values;
    for (int row = 0; row < w.tblResults->rowCount(); ++row)
      values << w.tblResults->item(row, column)->text();
    return values;
  }

  // Sorting moves rows, so tests look a station up by name just before they use its row. The
  // result is -1 if the name is absent, and the table has no item to read there.
  static int RowOf(FindStationsWindow& w, const QString& name) {
    for (int row = 0; row < w.tblResults->rowCount(); ++row) {
      if (w.tblResults->item(row, FindStationsWindow::ColName)->text() == name) return row;
    }
    return -1;
  }
};

TEST_F(FindStationsTest, SearchPagesMostPopularFirstThenMore) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  ASSERT_TRUE(w.isVisible());
  ASSERT_TRUE(Search(w, QStringLiteral("jazz")));

  // One page is 50 rows. Sorted by clicks it starts at 1195 and ends at 1195 - 49 * 10 = 705, as
  // the two checks on rows 0 and 49 expect.
  ASSERT_EQ(w.tblResults->rowCount(), 50);
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColName)->text(), QStringLiteral("Jazz 1195"));
  EXPECT_EQ(w.tblResults->item(49, FindStationsWindow::ColPopularity)->text(), QStringLiteral("705"));
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColCountry)->text(), QStringLiteral("Testland"));
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColCodec)->text(), QStringLiteral("MP3"));
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColBitrate)->text(), QStringLiteral("128"));
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColTags)->text(), QStringLiteral("jazz,test"));
  EXPECT_TRUE(w.cmdMore->isEnabled());

  const QStringList paths = directory.paths();
  ASSERT_FALSE(paths.isEmpty());
  // The filters left blank do not appear in the query at all; only the name, the paging and the
  // fixed ordering do.
  EXPECT_EQ(paths.last(), QStringLiteral("/json/stations/search?name=jazz&limit=50&offset=0&hidebroken=true"
                                         "&order=clickcount&reverse=true"));
  EXPECT_EQ(directory.userAgents().last(), QStringLiteral("Orvanta/") + QLatin1String(build::kVersion));

  // The 121 matches come as pages of 50, 50 and 21. Each wait is for the total, since a new page
  // is added below the rows already there.
  w.cmdMore->click();
  ASSERT_TRUE(PumpUntil([&] { return w.tblResults->rowCount() == 100; }));
  EXPECT_TRUE(directory.paths().last().contains(QStringLiteral("offset=50")));
  w.cmdMore->click();
  ASSERT_TRUE(PumpUntil([&] { return w.tblResults->rowCount() == 121; }));
  EXPECT_FALSE(w.cmdMore->isEnabled());  // a short page is the last

  // Most popular first across all pages; a click on a header sorts by another column.
  QList<qint64> clicks;
  for (const QString& c : Column(w, FindStationsWindow::ColPopularity)) clicks << c.toLongLong();
  // Sorted when read backwards means falling from top to bottom. The cells are turned into numbers
  // first, because as text "995" would rank above "1195".
  EXPECT_TRUE(std::is_sorted(clicks.rbegin(), clicks.rend()));
  EXPECT_EQ(clicks.last(), 1);
  w.tblResults->sortByColumn(FindStationsWindow::ColName, Qt::AscendingOrder);
  // Names sort as text, character by character, so "Jazz 1005" comes before "Jazz 105" and "Jazz
  // 5".
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColName)->text(), QStringLiteral("Jazz 1005"));
  // The station whose URL is listed already is marked, and only it.
  EXPECT_EQ(Column(w, FindStationsWindow::ColInList).count(FindStationsWindow::kInListMark), 1);
  // The mark goes by address, not by name: "Jazz Listed" is stored as "Already" and gets it, while
  // "Jazz 1195" shares only its name with a stored station and does not.
  EXPECT_EQ(
      w.tblResults->item(RowOf(w, QStringLiteral("Jazz Listed")), FindStationsWindow::ColInList)->text(),
      FindStationsWindow::kInListMark);
}

TEST_F(FindStationsTest, FiltersGoOutAsTheirParameters) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  w.txtTag->setText(QStringLiteral("jazz"));
  w.txtCountry->setText(QStringLiteral("tl"));
  w.txtLanguage->setText(QStringLiteral("english"));
  ASSERT_TRUE(Search(w, QStringLiteral("Rock & Roll+")));
  // Space, ampersand and plus must be escaped as %20, %26 and %2B, or the server would read the
  // name as "Rock" followed by another parameter. The country typed as "tl" goes out in capitals.
  EXPECT_EQ(directory.paths().last(),
            QStringLiteral(
                "/json/stations/search?name=Rock%20%26%20Roll%2B&tag=jazz&countrycode=TL&language=english"
                "&limit=50&offset=0&hidebroken=true&order=clickcount&reverse=true"));
  EXPECT_EQ(w.lblStatus->text(), FindStationsWindow::kNoStationsFound);
  EXPECT_EQ(w.tblResults->rowCount(), 0);
}

TEST_F(FindStationsTest, AddStoresASafeUniqueNameSelectsItAndReportsTheClick) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  ASSERT_TRUE(Search(w, QString()));
  // A new station is appended, so the old count is also the index where it must appear and be
  // selected.
  const int before = window->lstPlaylist->count();

  // "Jazz 1195" is taken by a station with another URL: the new one gets " (2)".
  w.tblResults->selectRow(RowOf(w, QStringLiteral("Jazz 1195")));
  ASSERT_TRUE(w.AddSelected());
  // The number is added only to the stored name. The entry that had the name first keeps its own
  // address, as the next check shows.
  EXPECT_EQ(settings->ReadString("urls", "Jazz 1195 (2)", "-"), "http://127.0.0.1:9/jazz1195");
  EXPECT_EQ(settings->ReadString("urls", "Jazz 1195", "-"), "http://elsewhere.example/");
  ASSERT_EQ(window->lstPlaylist->count(), before + 1);
  EXPECT_EQ(window->ItemIndex(), before);
  EXPECT_EQ(window->lstPlaylist->item(before)->text(), QStringLiteral("Jazz 1195 (2)"));
  // The click report uses the directory's identifier for the station, not the name it was stored
  // under, and is sent in the background, hence the wait.
  EXPECT_TRUE(PumpUntil([&] {
    return directory.paths().contains(QStringLiteral("/json/url/") + UuidFor(QStringLiteral("Jazz 1195")));
  }));
  // The mark appears on the row already shown, without a new search.
  EXPECT_EQ(w.tblResults->item(RowOf(w, QStringLiteral("Jazz 1195")), FindStationsWindow::ColInList)->text(),
            FindStationsWindow::kInListMark);

  // A name the settings file cannot hold is stored in a safe form.
  ASSERT_TRUE(Search(w, QStringLiteral("rock")));
  w.tblResults->selectRow(RowOf(w, QStringLiteral("Rock = Roll \"Live\"")));
  ASSERT_TRUE(w.AddSelected());
  // In a settings line the first equals sign ends the key, so it is replaced by a hyphen. The
  // closing quote becomes a typographic one, while the quote inside the name stays as it is.
  EXPECT_EQ(settings->ReadString("urls", "Rock - Roll \"Live\u201D", "-"), "http://127.0.0.1:9/rock");

  // The same URL again adds nothing.
  const int count = window->lstPlaylist->count();
  // The row is still selected, so this second call tries the same station. It returns false and
  // explains itself in the status line; no notice box is raised, as the last check confirms.
  EXPECT_FALSE(w.AddSelected());
  EXPECT_EQ(window->lstPlaylist->count(), count);
  EXPECT_TRUE(w.lblStatus->text().contains(QStringLiteral("already in your station list")))
      << w.lblStatus->text().toStdString();
  EXPECT_TRUE(notices.empty());
}

TEST_F(FindStationsTest, ListenPlaysThroughPlayWithoutAdding) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  // The names that begin this way are Jazz 5, Jazz 55 and Jazz 505 to 595, fewer than a page, so
  // Jazz 545 is among the rows without asking for more.
  ASSERT_TRUE(Search(w, QStringLiteral("Jazz 5")));
  const int before = window->lstPlaylist->count();
  const int row = RowOf(w, QStringLiteral("Jazz 545"));
  ASSERT_GE(row, 0);
  // A double-click on the row plays it.
  w.tblResults->selectRow(row);
  // The signal is emitted directly, so the test does not depend on where the row lies on the
  // screen.
  emit w.tblResults->cellDoubleClicked(row, FindStationsWindow::ColName);
  // Comparing the whole list also shows that the double-click opened just one stream.
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL"),
            std::vector<std::string>{"StreamCreateURL(http://127.0.0.1:9/jazz545,0,0x80940000)"});
  EXPECT_EQ(window->StationUrl, QStringLiteral("http://127.0.0.1:9/jazz545"));
  EXPECT_EQ(window->lstPlaylist->count(), before);
  EXPECT_EQ(settings->ReadString("urls", "Jazz 545", "-"), "-");
  // Waits for a list with exactly this one report, so a report for another station or a second one
  // for this station would make it fail.
  EXPECT_TRUE(PumpUntil([&] {
    return directory.paths().filter(QStringLiteral("/json/url/")) ==
           QStringList{QStringLiteral("/json/url/") + UuidFor(QStringLiteral("Jazz 545"))};
  }));
}

// The window from the keyboard: Enter on a result listens (and the list marks the playing
// entry), Ctrl+Enter adds, Ctrl+F goes back to the name with its text selected, Tab follows
// the layout, Esc closes.
TEST_F(FindStationsTest, KeyboardListensAddsFindsAgainAndCloses) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  w.show();
  w.activateWindow();
  // A widget has keyboard focus only in the active window, so the focus checks and shortcuts below
  // need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_TRUE(w.txtName->hasFocus());
  ASSERT_TRUE(Search(w, QStringLiteral("Jazz 5")));
  const int row = RowOf(w, QStringLiteral("Jazz 545"));
  ASSERT_GE(row, 0);
  w.tblResults->setFocus();
  w.tblResults->selectRow(row);
  const int before = window->lstPlaylist->count();

  QTest::keyClick(w.tblResults, Qt::Key_Return);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL"),
            std::vector<std::string>{"StreamCreateURL(http://127.0.0.1:9/jazz545,0,0x80940000)"});
  EXPECT_EQ(window->lstPlaylist->count(), before);
  // The station plays from the directory's address and has no entry to mark, so there is no
  // playing row yet.
  EXPECT_EQ(window->PlayingRow(), -1);  // not in the list

  // Sent to the same selected row as the Enter before it; only the modifier decides between
  // listening and adding.
  QTest::keyClick(w.tblResults, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(settings->ReadString("urls", "Jazz 545", "-"), "http://127.0.0.1:9/jazz545");
  ASSERT_EQ(window->lstPlaylist->count(), before + 1);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 1u);  // adding does not play
  // Added while it plays: now its entry is marked.
  window->tmrMetaTimer();
  window->MarkPlayingStation();
  // The added entry went to the end of the list, so its row is the count taken before.
  EXPECT_EQ(window->PlayingRow(), before);

  // Ctrl+F: the name field, its text selected, so typing replaces it.
  QTest::keyClick(w.tblResults, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(w.txtName->hasFocus());
  EXPECT_EQ(w.txtName->selectedText(), QStringLiteral("Jazz 5"));
  // Only because the old text is selected does typing "aac" leave just that, and not "Jazz 5aac".
  QTest::keyClicks(w.txtName, QStringLiteral("aac"));
  EXPECT_EQ(w.txtName->text(), QStringLiteral("aac"));

  // Tab goes through the fields, Search, the results, then the buttons, as laid out.
  std::vector<QWidget*> order;
  QWidget* at = w.txtName;
  for (int i = 0; i < 9; ++i) {
    order.push_back(at);
    at = at->nextInFocusChain();
    // The focus chain also holds widgets that Tab does not stop at, so those without Tab focus and
    // those hidden in the window are passed over. Being enabled is not checked: cmdMore counts
    // even after a short page has disabled it.
    while (at->focusPolicy() == Qt::NoFocus || !(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(&w)) {
      at = at->nextInFocusChain();
    }
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{w.txtName, w.txtTag, w.txtCountry, w.txtLanguage, w.cmdSearch,
                                          w.tblResults, w.cmdMore, w.cmdListen, w.cmdAdd}));

  QTest::keyClick(w.txtName, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(FindStationsTest, EachBadAnswerGetsItsMessage) {
  // Eight entries, of which two can be used: "Good One" and "Typed wrong". The other six lack a
  // usable name or address, use another scheme or are not objects, which gives the numbers in the
  // message expected below.
  QJsonArray mixed{
      DirectoryEntry(QStringLiteral("Good One"), QStringLiteral("http://127.0.0.1:9/1"), 3),
      QJsonObject{{QStringLiteral("name"), QStringLiteral("No URL")}},
      QJsonObject{{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/noname")}},
      DirectoryEntry(QStringLiteral("FTP"), QStringLiteral("ftp://127.0.0.1/x"), 2),
      DirectoryEntry(QStringLiteral("Script"), QStringLiteral("javascript:alert(1)"), 2),
      QJsonObject{{QStringLiteral("name"), 42}, {QStringLiteral("url"), QStringLiteral("http://x/")}},
      QJsonValue(QStringLiteral("not an object")),
      QJsonObject{{QStringLiteral("name"), QStringLiteral("Typed wrong")},
                  {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/2")},
                  {QStringLiteral("bitrate"), QStringLiteral("128")},
                  {QStringLiteral("clickcount"), QJsonArray{1}},
                  {QStringLiteral("favicon"), QStringLiteral("file:///etc/passwd")}}};
  // The fake picks an answer by the name searched for. An answer can be a literal body, a number
  // of bytes, an HTTP status or a delay in seconds.
  const QJsonObject answers{
      {QStringLiteral("malformed"),
       QJsonObject{{QStringLiteral("body"), QStringLiteral("[{\"name\": \"x\",")}}},
      {QStringLiteral("wrongtype"),
       QJsonObject{{QStringLiteral("body"), QStringLiteral("{\"stations\": []}")}}},
      {QStringLiteral("number"), QJsonObject{{QStringLiteral("body"), QStringLiteral("42")}}},
      {QStringLiteral("huge"), QJsonObject{{QStringLiteral("bytes"), 10 * 1024 * 1024}}},
      {QStringLiteral("error"), QJsonObject{{QStringLiteral("status"), 500}}},
      {QStringLiteral("slow"), QJsonObject{{QStringLiteral("delay"), 5}}},
      {QStringLiteral("mixed"),
       QJsonObject{{QStringLiteral("body"), QString::fromUtf8(QJsonDocument(mixed).toJson())}}},
  };
  // The station list is empty, so a name without a prepared answer, such as "nothing here", gets a
  // valid empty list and shows the message for no matches.
  FakeDirectory& directory =
      Directory({{QStringLiteral("stations"), QJsonArray{}}, {QStringLiteral("answers"), answers}});
  FindStationsWindow& w = Open(directory);

  struct Case {
    const char* query;
    QString message;
    int rows;
  };
  const Case cases[] = {
      {"malformed", Text(DirectoryClient::kMalformed), 0},
      {"wrongtype", Text(DirectoryClient::kWrongType), 0},
      {"number", Text(DirectoryClient::kWrongType), 0},  // valid JSON, but no list
      {"huge", Text(DirectoryClient::kTooLarge), 0},
      {"error", Text(DirectoryClient::kHttpError).arg(500), 0},
      {"slow", Text(DirectoryClient::kTimedOut), 0},
      {"nothing here", FindStationsWindow::kNoStationsFound, 0},
      {"mixed", QStringLiteral("2 stations; 6 entries without a name or an http(s) address were skipped"), 2},
  };
  // All cases run in one window, so each also shows that the message before it is replaced. The
  // timeout is set in every round, or the short one for "slow" would stay in force for the cases
  // after it.
  for (const Case& c : cases) {
    // "slow" answers after 5 s; the rest get the normal time, however busy the machine.
    w.client().setTimeoutMs(c.query == std::string("slow") ? 500 : DirectoryClient::kDefaultTimeoutMs);
    ASSERT_TRUE(Search(w, QString::fromLatin1(c.query))) << c.query;
    EXPECT_EQ(w.lblStatus->text(), c.message) << c.query;
    EXPECT_EQ(w.tblResults->rowCount(), c.rows) << c.query;
  }
  // Fields of the wrong type count as absent.
  const int typed = RowOf(w, QStringLiteral("Typed wrong"));
  ASSERT_GE(typed, 0);
  // The bitrate came as a string and the click count as an array. The station is kept, with an
  // empty bitrate and a popularity of 0.
  EXPECT_EQ(w.tblResults->item(typed, FindStationsWindow::ColBitrate)->text(), QString());
  EXPECT_EQ(w.tblResults->item(typed, FindStationsWindow::ColPopularity)->text(), QStringLiteral("0"));
  // The two are the stations Open() wrote to the settings.
  EXPECT_EQ(window->lstPlaylist->count(), 2);  // nothing was added on the way
  EXPECT_TRUE(notices.empty());
}

TEST_F(FindStationsTest, NoServerAndNoNameServerGetTheirMessages) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  // Nothing listens on the port any more.
  const unsigned short closed = testing::findFreeTcpPort();
  // Replaces the address that the client took from the settings, so the running fake is not asked.
  w.client().setFixedServer(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed)));
  ASSERT_TRUE(Search(w, QStringLiteral("jazz")));
  EXPECT_EQ(w.lblStatus->text(), Text(DirectoryClient::kNoConnection));

  // No fixed server: the servers are looked up in the DNS, here at a name server on the
  // loopback address that does not answer.
  w.client().setFixedServer(QUrl());
  w.client().setNameserver(QHostAddress::LocalHost);
  // The lookup of servers is part of the search, so the same wait covers it and ends once the
  // lookup has been given up.
  ASSERT_TRUE(Search(w, QStringLiteral("jazz")));
  EXPECT_EQ(w.lblStatus->text(), Text(DirectoryClient::kNoServers));
  EXPECT_EQ(w.tblResults->rowCount(), 0);
}

TEST_F(FindStationsTest, AFailingServerHandsTheSearchToTheNext) {
  QJsonObject config = JazzConfig();
  config.insert(QStringLiteral("answers"),
                QJsonObject{{QStringLiteral("broken"), QJsonObject{{QStringLiteral("status"), 503}}}});
  FakeDirectory& directory = Directory(config);
  FindStationsWindow& w = Open(directory);
  const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(testing::findFreeTcpPort()));
  const QUrl good(directory.url());
  // Servers are tried in the order given. The first refuses the connection, so the 50 rows can
  // only come from the second.
  w.client().useServers({closed, good});
  ASSERT_TRUE(Search(w, QStringLiteral("jazz")));
  EXPECT_EQ(w.tblResults->rowCount(), 50);
  // The server that answered is asked first next time: one request for one search.
  ASSERT_TRUE(Search(w, QStringLiteral("rock")));
  EXPECT_EQ(w.tblResults->rowCount(), 1);
  // The log was emptied at the start of the test, so the two entries are the jazz and the rock
  // search, one request each.
  EXPECT_EQ(directory.paths().size(), 2);
  // When every server fails, the last failure is what the window says.
  w.client().useServers({good, closed});
  // The first server answers 503 and the search moves on to the closed port. The message is
  // therefore the one for no connection, not the one for an HTTP error.
  ASSERT_TRUE(Search(w, QStringLiteral("broken")));
  EXPECT_EQ(w.lblStatus->text(), Text(DirectoryClient::kNoConnection));
  // The server that failed was asked once and not tried again for the same search.
  EXPECT_EQ(directory.paths().filter(QStringLiteral("name=broken")).size(), 1);
}

TEST_F(FindStationsTest, ANewQueryOrClosingCancelsWhatIsInFlight) {
  QJsonObject config = JazzConfig();
  // The answer comes after one second and holds a valid station, so a late arrival would show up
  // as a "Slow FM" row.
  config.insert(
      QStringLiteral("answers"),
      QJsonObject{{QStringLiteral("slow"),
                   QJsonObject{{QStringLiteral("delay"), 1},
                               {QStringLiteral("body"), QStringLiteral("[{\"name\": \"Slow FM\", \"url\": "
                                                                       "\"http://127.0.0.1:9/slow\"}]")}}}});
  FakeDirectory& directory = Directory(config);
  FindStationsWindow& w = Open(directory);

  w.txtName->setText(QStringLiteral("slow"));
  w.Search();
  // Waits until the request is in the fake's log, so that typing interrupts a search that has
  // really gone out.
  ASSERT_TRUE(PumpUntil([&] { return directory.paths().size() == 1; }));
  // Typing drops the slow search at once; the new one starts when typing pauses.
  w.txtName->setFocus();
  // With the text selected, the typed characters replace "slow" instead of being added to it.
  w.txtName->selectAll();
  QTest::keyClicks(w.txtName, QStringLiteral("Jazz 1"));
  EXPECT_FALSE(w.client().searching());
  // The test does not call Search() here; the rows can only come from the search that the pause in
  // typing starts.
  ASSERT_TRUE(PumpUntil([&] { return w.tblResults->rowCount() > 0; }));
  EXPECT_EQ(w.tblResults->item(0, FindStationsWindow::ColName)->text(), QStringLiteral("Jazz 1195"));
  Pump(1500);  // past the slow answer's time: it must not replace the results
  EXPECT_EQ(RowOf(w, QStringLiteral("Slow FM")), -1);
  EXPECT_GT(w.tblResults->rowCount(), 0);

  // Closing the window drops the search as well.
  w.txtName->setText(QStringLiteral("slow"));
  w.Search();
  // The search counts as running as soon as Search() returns, so closing the window here does
  // interrupt one.
  ASSERT_TRUE(w.client().searching());
  w.close();
  EXPECT_FALSE(w.client().searching());
  Pump(1500);
  // Starting the search emptied the table, and a dropped search reports nothing. So after the slow
  // answer's time there are still no rows, and the status keeps the text it had when the window
  // closed.
  EXPECT_EQ(w.tblResults->rowCount(), 0);
  EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Searching..."));
}

TEST_F(FindStationsTest, LogosAreShownWhenTheyCanBeRead) {
  testing::TempDir logoDir("orvanta-logo");
  QImage logo(48, 48, QImage::Format_ARGB32);
  logo.fill(Qt::red);
  const QString png = QString::fromStdString((logoDir / "logo.png").string());
  ASSERT_TRUE(logo.save(png));
  // One logo that can be read and three that cannot: too large, not on the server, and given as a
  // local path. {base} stands for the fake's own address, which the test cannot know when it
  // writes the configuration.
  const QJsonArray stations{
      DirectoryEntry(QStringLiteral("Logo FM"), QStringLiteral("http://127.0.0.1:9/a"), 30, {},
                     QStringLiteral("{base}/logo.png")),
      DirectoryEntry(QStringLiteral("Huge Logo"), QStringLiteral("http://127.0.0.1:9/b"), 20, {},
                     QStringLiteral("{base}/huge.png")),
      DirectoryEntry(QStringLiteral("Missing Logo"), QStringLiteral("http://127.0.0.1:9/c"), 10, {},
                     QStringLiteral("{base}/missing.png")),
      DirectoryEntry(QStringLiteral("File Logo"), QStringLiteral("http://127.0.0.1:9/d"), 5, {}, png)};
  // A path maps to a file to send or to a number of bytes. 300 * 1024 is 307200 bytes, above the
  // limit of 262144, and a path that is not listed gets a 404.
  const QJsonObject files{{QStringLiteral("/logo.png"), png},
                          {QStringLiteral("/huge.png"), QJsonObject{{QStringLiteral("bytes"), 300 * 1024}}}};
  FakeDirectory& directory =
      Directory({{QStringLiteral("stations"), stations}, {QStringLiteral("files"), files}});
  FindStationsWindow& w = Open(directory);
  ASSERT_TRUE(Search(w, QString()));
  ASSERT_EQ(w.tblResults->rowCount(), 4);
  // Finds the row again at each call, so it can be polled while logos arrive.
  const auto icon = [&](const char* name) {
    return w.tblResults->item(RowOf(w, QString::fromLatin1(name)), FindStationsWindow::ColName)->icon();
  };
  ASSERT_TRUE(PumpUntil([&] { return !icon("Logo FM").isNull(); }));
  // An icon that is missing proves nothing until its request has been made, so the test waits for
  // both requests and then gives the answers a moment to be handled.
  ASSERT_TRUE(PumpUntil([&] {
    return directory.paths().contains(QStringLiteral("/huge.png")) &&
           directory.paths().contains(QStringLiteral("/missing.png"));
  }));
  Pump(300);
  EXPECT_TRUE(icon("Huge Logo").isNull());     // over 256 KiB: not read
  EXPECT_TRUE(icon("Missing Logo").isNull());  // 404
  EXPECT_TRUE(icon("File Logo").isNull());     // not http(s): never asked for
  // The three are the good, the huge and the missing logo. A request for the local path would make
  // four.
  EXPECT_EQ(directory.paths().filter(QStringLiteral(".png")).size(), 3);
}

TEST_F(FindStationsTest, TheWindowKeepsItsSizeAndPlace) {
  FakeDirectory& directory = Directory(JazzConfig());
  FindStationsWindow& w = Open(directory);
  w.resize(640, 333);
  w.move(40, 50);
  // Closing is what writes the size and position to the settings.
  w.close();
  EXPECT_EQ(settings->ReadInteger("FindStations", "Width", 0), 640);
  EXPECT_EQ(settings->ReadInteger("FindStations", "Height", 0), 333);
  // Compared with the window's actual position and not with 40, since the desktop may place a
  // window elsewhere than asked.
  EXPECT_EQ(settings->ReadInteger("FindStations", "Left", 0), w.x());

  // Destroys the main window and the search window with it, so w must not be used from here on.
  // Start() then builds a new one that has only the settings file to restore from.
  window.reset();
  Start();
  FindStationsWindow* again = StationDirectoryActions::Of(*window)->FindStations();
  EXPECT_EQ(again->size(), QSize(640, 333));
  EXPECT_EQ(again->pos(), QPoint(settings->ReadInteger("FindStations", "Left", 0),
                                 settings->ReadInteger("FindStations", "Top", 0)));
}

TEST_F(FindStationsTest, MenusGainOneGroupAndCtrlFOpensTheWindow) {
  Start();
  QStringList tray;
  // Separators are written as "-", so one comparison covers the entries, their order and their
  // grouping. A new menu entry anywhere has to be added to the list.
  for (QAction* a : window->popTray->actions()) tray << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(tray, (QStringList{QStringLiteral("Show\\hide main window"), QStringLiteral("Reset position"),
                               QStringLiteral("Widget"), QStringLiteral("About"), QStringLiteral("-"),
                               QStringLiteral("Play"), QStringLiteral("Pause"), QStringLiteral("Stop"),
                               QStringLiteral("-"), QStringLiteral("Record"), QStringLiteral("Sleep timer"),
                               QStringLiteral("Stations"), QStringLiteral("Find stations..."),
                               QStringLiteral("Import stations..."), QStringLiteral("Export stations..."),
                               QStringLiteral("History..."), QStringLiteral("Output device"),
                               QStringLiteral("Even out loudness"), QStringLiteral("-"), QStringLiteral("Exit")}));
  QStringList list;
  for (QAction* a : window->popPLaylist->actions())
    list << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(list, (QStringList{QStringLiteral("Delete selected"), QStringLiteral("Add new station"),
                               QStringLiteral("Edit manually..."), QStringLiteral("-"),
                               QStringLiteral("Edit station..."), QStringLiteral("Find stations..."),
                               QStringLiteral("Import stations..."), QStringLiteral("Export stations..."),
                               QStringLiteral("History...")}));

  StationDirectoryActions* actions = StationDirectoryActions::Of(*window);
  // The search window is created on first use; up to here only the menu entries exist.
  EXPECT_EQ(actions->findWindow(), nullptr);
  window->show();
  window->activateWindow();
  // A shortcut reaches its action only in the active window, so the key is sent after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(actions->findWindow(), nullptr);
  EXPECT_TRUE(actions->findWindow()->isVisible());
  // The list's menu opens the same one window.
  actions->mnuFindStations->trigger();
  // Counts the search windows among the main window's children: a second one made by the menu
  // would be found here even if the first were still the one in use.
  EXPECT_EQ(window->findChildren<FindStationsWindow*>().size(), 1);
}

}  // namespace
}  // namespace orvanta::testing
