// Importing M3U/PLS/XSPF files and dropped URLs into the station list, and exporting it as
// M3U8 or PLS: awkward names, duplicates, refused entries, and files read back by our own
// importer, by ffprobe (M3U8) and by Python's INI reader (PLS).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>

#include "fake_directory.h"
#include "support/process.h"
#include "ui/find_stations/station_directory_actions.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

using directory::StationEntry;
using Stations = std::vector<StationEntry>;

// Each test writes a settings file, starts the main window on it, and then drives import or export
// through the actions object that belongs to that window. Results are checked from three sides:
// the report the import returns, the names in the visible list, and the addresses stored under
// [urls]. The derived fixture seeds five awkward stations and starts the window itself, so its
// tests can export at once. Order matters throughout: the settings go in before Start(), and a
// test that swaps them destroys the window first.
class ImportExportTest : public MainWindowTest {
 protected:
  // Looked up anew on each call, because tests destroy and recreate the window and a kept
  // reference would dangle. Call it only while a window exists.
  StationDirectoryActions& Actions() { return *StationDirectoryActions::Of(*window); }

  // The QFile closes when it goes out of scope, so the content is on disk before the caller uses
  // the path. EXPECT is used because a gtest ASSERT cannot return from a function that has a
  // result.
  QString WriteFile(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  // Names in list order with the URLs the settings file holds for them.
  Stations Listed() {
    Stations stations;
    for (int i = 0; i < window->lstPlaylist->count(); ++i) {
      const std::string name = window->lstPlaylist->item(i)->text().toStdString();
      // The "-" fallback makes a station that is shown but was never stored differ from its
      // expected address.
      stations.push_back({name, settings->ReadString("urls", name, "-")});
    }
    return stations;
  }
};

// 5 + 600 + 4 = 609 characters. The name has to come through import, the settings file and export
// uncut.
const std::string kLongName = "Long " + std::string(600, 'n') + " end";

TEST_F(ImportExportTest, EachFormatAddsNewStationsAndCountsTheRest) {
  WriteIni("[urls]\nJazz=http://jazz.example/\nRock=http://rock.example/\n");
  Start();
  // This file gives two additions (Jazz under a new address, plain.example), one known address and
  // one refusal. "Rock again" counts as known although its title is new, because the address
  // decides.
  const QString m3u = WriteFile(QStringLiteral("list.m3u"),
                                "#EXTM3U\n"
                                "#EXTINF:-1,Jazz\n"
                                "http://jazz2.example/\n"  // name taken: "Jazz (2)"
                                "#EXTINF:-1,Rock again\n"
                                "http://rock.example/\n"              // URL listed: already there
                                "http://plain.example:8000/stream\n"  // named after the host
                                "#EXTINF:-1,Local file\n"
                                "/music/song.mp3\n");  // refused
  // One addition and two refusals: entry 2 has the wrong scheme and entry 3 has a title but no
  // File line. The "=" inside Title1 belongs to the value, since the first "=" on the line ends
  // the key.
  const QString pls = WriteFile(QStringLiteral("list.pls"),
                                "[playlist]\n"
                                "File1=http://pls.example/1\nTitle1=Радио \"Ретро\" = 101,1\n"
                                "File2=rtsp://pls.example/2\nTitle2=Refused\n"
                                "Title3=No file\n"
                                "NumberOfEntries=3\n");
  // Three additions and one repeat. The last track's address comes from the PLS file in the same
  // call, so entries just added must already count as listed.
  const QString xspf =
      WriteFile(QStringLiteral("list.xspf"),
                QByteArray("<?xml version=\"1.0\"?><playlist><trackList>"
                           "<track><title>[Brackets] &amp; ;semi</title>"
                           "<location>http://xspf.example/a</location></track>"
                           "<track><title>'Quoted'</title><location>http://xspf.example/b</location></track>"
                           "<track><title>") +
                    QByteArray::fromStdString(kLongName) +
                    "</title><location>http://xspf.example/c</location></track>"
                    "<track><title>Same as PLS</title><location>http://pls.example/1</location></track>"
                    "</trackList></playlist>");
  const QString missing = dir.filePath(QStringLiteral("missing.m3u"));

  const ImportReport report = Actions().ImportFiles({m3u, pls, xspf, missing});
  // 2 from the M3U, 1 from the PLS and 3 from the XSPF.
  EXPECT_EQ(report.added, 6);
  // "Rock again" and "Same as PLS".
  EXPECT_EQ(report.alreadyThere, 2);
  EXPECT_EQ(report.refused, 4);  // local file, rtsp, title without file, unreadable file
  ASSERT_EQ(report.problems.size(), 1);
  EXPECT_TRUE(report.problems[0].startsWith(QStringLiteral("Could not read missing.m3u")))
      << report.problems[0].toStdString();
  // Names become keys in the settings file, so characters with a meaning there are replaced: "="
  // would end the key and a leading "[" would start a section. Hence "= 101,1" turns into "-
  // 101,1", "[Brackets]" into "(Brackets)", and the straight quotes around Quoted into curly ones.
  EXPECT_EQ(Listed(), (Stations{{"Jazz", "http://jazz.example/"},
                                {"Rock", "http://rock.example/"},
                                {"Jazz (2)", "http://jazz2.example/"},
                                {"plain.example", "http://plain.example:8000/stream"},
                                {"Радио \"Ретро\" - 101,1", "http://pls.example/1"},
                                {"(Brackets) & ;semi", "http://xspf.example/a"},
                                {"\u2018Quoted\u2019", "http://xspf.example/b"},
                                {kLongName, "http://xspf.example/c"}}));
  // Two stations at the start plus six added make eight rows, so the last index is 7.
  EXPECT_EQ(window->ItemIndex(), 7);  // the last one added is selected

  // Importing the same files again adds nothing and changes nothing.
  const Stations before = Listed();
  const ImportReport again = Actions().ImportFiles({m3u, pls, xspf});
  EXPECT_EQ(again.added, 0);
  // 3 from the M3U, 1 from the PLS and 4 from the XSPF. The M3U's "Jazz" is recognised by its
  // address even though it is now listed as "Jazz (2)"; matching by name would add a "Jazz (3)".
  EXPECT_EQ(again.alreadyThere, 8);
  EXPECT_EQ(Listed(), before);
  // The refused entries are named, each with its reason.
  EXPECT_EQ(again.Text(), QStringLiteral("Stations added: 0\nAlready in the list: 8\nRefused: 3\n"
                                         "  Local file \u2014 not http(s)\n"
                                         "  Refused \u2014 not http(s)\n"
                                         "  No file \u2014 no address"));
  // Refusals keep the order of the files and of the entries within them. An unreadable file
  // appears here under its own name as well as in the problems.
  EXPECT_EQ(report.refusedEntries, (QStringList{QStringLiteral("Local file \u2014 not http(s)"),
                                                QStringLiteral("Refused \u2014 not http(s)"),
                                                QStringLiteral("No file \u2014 no address"),
                                                QStringLiteral("missing.m3u \u2014 unreadable")}));
}

TEST_F(ImportExportTest, SummaryListsTwentyRefusedEntriesThenHowManyMore) {
  Start();
  std::string m3u = "#EXTM3U\n";
  for (int i = 1; i <= 23; ++i) m3u += "#EXTINF:-1,Bad " + std::to_string(i) + "\nftp://bad.example/" + std::to_string(i) + "\n";
  // The scheme is fine here, so length alone is the reason for this refusal. It comes 24th, which
  // puts it in the report's full list but beyond the 20 entries the summary shows.
  m3u += "#EXTINF:-1,Long\nhttp://long.example/" + std::string(5000, 'x') + "\n";
  const ImportReport report =
      Actions().ImportFiles({WriteFile(QStringLiteral("bad.m3u"), QByteArray::fromStdString(m3u))});
  EXPECT_EQ(report.refused, 24);
  ASSERT_EQ(report.refusedEntries.size(), 24);
  EXPECT_EQ(report.refusedEntries.front(), QStringLiteral("Bad 1 \u2014 not http(s)"));
  EXPECT_EQ(report.refusedEntries.back(), QStringLiteral("Long \u2014 too long"));
  const QStringList lines = report.Text().split(QLatin1Char('\n'));
  // Three lines of counts, 20 entries and one closing line. Entries fill indexes 3 to 22, and
  // index 23 stands for the remaining 24 - 20 = 4.
  ASSERT_EQ(lines.size(), 3 + 20 + 1);
  EXPECT_EQ(lines[2], QStringLiteral("Refused: 24"));
  EXPECT_EQ(lines[3], QStringLiteral("  Bad 1 \u2014 not http(s)"));
  EXPECT_EQ(lines[22], QStringLiteral("  Bad 20 \u2014 not http(s)"));
  EXPECT_EQ(lines[23], QStringLiteral("  and 4 more"));
}

TEST_F(ImportExportTest, LargeAndUnknownFilesAreRefused) {
  Start();
  const int before = window->lstPlaylist->count();
  // A valid station sits in front of the padding, so reading even the start of the file would add
  // it and raise the count below. The total is 28 bytes over 4 MiB.
  QByteArray big = "#EXTM3U\nhttp://big.example/\n";
  big.append(QByteArray(4 * 1024 * 1024, '#'));
  const QString large = WriteFile(QStringLiteral("big.m3u"), big);
  const QString unknown = WriteFile(QStringLiteral("notes.txt"), "just some words\n");
  // With no extension to go by, the format has to be recognised from the "[playlist]" line.
  const QString sniffed = WriteFile(QStringLiteral("noext"), "[playlist]\nFile1=http://sniffed.example/\n");
  const ImportReport report = Actions().ImportFiles({large, unknown, sniffed});
  EXPECT_EQ(report.added, 1);
  EXPECT_EQ(report.refused, 2);
  EXPECT_EQ(report.problems, (QStringList{QStringLiteral("big.m3u is larger than 4 MiB and was not read."),
                                          QStringLiteral("notes.txt is not an M3U, PLS or XSPF playlist.")}));
  EXPECT_EQ(window->lstPlaylist->count(), before + 1);
}

TEST_F(ImportExportTest, DroppedFilesAndUrlsAreImported) {
  Start();
  const QString m3u =
      WriteFile(QStringLiteral("drop.m3u8"), "#EXTM3U\n#EXTINF:-1,Dropped\nhttp://dropped.example/\n");
  QMimeData data;
  // One drop mixes the three cases: a local playlist to be read, an address that is itself a
  // station, and a scheme to refuse.
  data.setUrls({QUrl::fromLocalFile(m3u), QUrl(QStringLiteral("https://single.example:8443/live.mp3")),
                QUrl(QStringLiteral("ftp://refused.example/"))});
  // A scroll area such as QListWidget receives drag and drop events through its viewport, so they
  // are sent there.
  QWidget* viewport = window->lstPlaylist->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The stations are already stored when sendEvent returns; just the notice waits for the event
  // loop.
  EXPECT_EQ(settings->ReadString("urls", "Dropped", "-"), "http://dropped.example/");
  EXPECT_EQ(settings->ReadString("urls", "single.example", "-"), "https://single.example:8443/live.mp3");
  QCoreApplication::processEvents();  // the report comes once the drop is over
  EXPECT_EQ(NoticeTexts(),
            std::vector<QString>{QStringLiteral("Stations added: 2\nAlready in the list: 0\nRefused: 1\n"
                                                "  ftp://refused.example/ \u2014 not http(s)")});

  // A single URL dropped as text.
  QMimeData text;
  // The surrounding blanks and the newline must be trimmed, as the stored address below shows.
  text.setText(QStringLiteral(" http://text.example/stream \n"));
  QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &textEnter);  // a drop goes where the drag entered
  QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &textDrop);
  EXPECT_TRUE(textDrop.isAccepted());
  QCoreApplication::processEvents();
  // Notices pile up over the test, so the last one belongs to this drop.
  EXPECT_EQ(NoticeTexts().back(), QStringLiteral("Stations added: 1\nAlready in the list: 0\nRefused: 0"));
  EXPECT_EQ(settings->ReadString("urls", "text.example", "-"), "http://text.example/stream");
}

class ExportTest : public ImportExportTest {
 protected:
  void SetUp() override {
    ImportExportTest::SetUp();
    WriteIni(
        "[urls]\nРадио \"Ретро\" - 101,1=http://retro.example/live?a=1&b=2\n"
        "(Brackets] & ;semi=https://b.example:8443/\n"
        "Comma, after, comma=http://c.example/\n"
        "Ünïcödé ♫=http://u.example/\n" +
        kLongName + "=http://long.example/\n");
    Start();
  }
};

TEST_F(ExportTest, BothFormatsReadBackIntoAFreshList) {
  // Taken before the loop, because each round destroys the window and deletes the settings file.
  const Stations listed = Listed();
  ASSERT_EQ(listed.size(), 5u);
  // The extension picks the format, and "PLS" in capitals checks that letter case does not matter.
  for (const char* name : {"out.m3u8", "out.m3u", "out.PLS"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(Actions().ExportTo(path)) << name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(
        content.startsWith(QByteArray(name).endsWith("PLS") ? "[playlist]\n" : "#EXTM3U\n#EXTINF:-1,"))
        << name;

    // Into an empty list (the default station only): every station comes back as it was.
    window.reset();
    QFile::remove(QString::fromStdString(iniPath));
    Start();
    const ImportReport report = Actions().ImportFiles({path});
    EXPECT_EQ(report.added, 5) << name;
    EXPECT_EQ(report.refused, 0) << name;
    Stations back = Listed();
    back.erase(back.begin());  // the default station
    EXPECT_EQ(back, listed) << name;
    // Back to the list under test for the next format.
    window.reset();
    QFile::remove(QString::fromStdString(iniPath));
    WriteIni("[urls]\n");
    for (const StationEntry& s : listed) settings->WriteString("urls", s.name, s.url);
    Start();
    // Stops here if the restore went wrong; otherwise the next format would be exported from a
    // different list and fail misleadingly.
    ASSERT_EQ(Listed(), listed);
  }
  // Nothing of the temporary files is left beside them.
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files).size(), 3);
}

TEST_F(ExportTest, PythonsIniReaderReadsThePls) {
  const QString path = dir.filePath(QStringLiteral("out.pls"));
  ASSERT_TRUE(Actions().ExportTo(path));
  // strict=True rejects repeated keys and sections, the raw parser leaves "%" alone, and
  // optionxform = str keeps the letter case of keys, so "NumberOfEntries" and "Title1" must be
  // spelled exactly so.
  const testing::RunResult run =
      testing::runProcess({.argv = {"python3", "-c",
                                 "import configparser, sys\n"
                                 "p = configparser.RawConfigParser(strict=True)\n"
                                 "p.optionxform = str\n"
                                 "p.read(sys.argv[1], encoding='utf-8')\n"
                                 "s = p['playlist']\n"
                                 "n = int(s['NumberOfEntries'])\n"
                                 "print(n, s['Version'])\n"
                                 "for i in range(1, n + 1): print(s['Title%d' % i] + ' | ' + s['File%d' % i] "
                                 "+ ' | ' + s['Length%d' % i])\n",
                                 path.toStdString()}});
  ASSERT_TRUE(run.ok()) << run.err;
  std::string expected = "5 2\n";
  // A length of -1 marks a stream without a known end.
  for (const StationEntry& s : Listed()) expected += s.name + " | " + s.url + " | -1\n";
  EXPECT_EQ(run.out, expected);
}

TEST_F(ExportTest, FfprobeFollowsTheM3u8) {
  // The stations point at an MP3 file served on 127.0.0.1; ffprobe reads the list (as HLS,
  // its only M3U reader) and probes the first entry's stream. Its exit code says nothing
  // here: the HLS reader then complains that a plain MP3 entry cannot be seeked.
  testing::TempDir media("orvanta-media");
  const std::string mp3 = (media / "tone.mp3").string();
  // One second of a sine tone. ffmpeg's sine source runs at 44100 Hz by default, which is the rate
  // looked for below.
  ASSERT_TRUE(testing::runProcess({.argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
                                         "-c:a", "libmp3lame", "-b:a", "64k", mp3}})
                  .ok());
  FakeDirectory server(
      {{QStringLiteral("files"), QJsonObject{{QStringLiteral("/tone.mp3"), QString::fromStdString(mp3)}}}});
  window.reset();
  WriteIni("[urls]\n");
  // Both entries lead to the same file; the query tells in the server's record which one was
  // requested.
  settings->WriteString("urls", "Радио \"Ретро\" - 1",
                        (server.url() + QStringLiteral("/tone.mp3?first")).toStdString());
  // In an #EXTINF line the first comma separates the duration from the title, so a comma in the
  // title itself must do no harm.
  settings->WriteString("urls", "Second, with comma",
                        (server.url() + QStringLiteral("/tone.mp3?second")).toStdString());
  Start();
  const QString path = dir.filePath(QStringLiteral("probe.m3u8"));
  ASSERT_TRUE(Actions().ExportTo(path));
  // The HLS reader opens entries only over listed protocols: file for the playlist, http and the
  // tcp beneath it for the stream.
  const testing::RunResult run = testing::runProcess(
      {.argv = {"ffprobe", "-v", "error", "-f", "hls", "-protocol_whitelist", "file,http,tcp",
                "-show_entries", "stream=codec_name,sample_rate", "-of", "csv=p=0", path.toStdString()}});
  EXPECT_NE(run.out.find("mp3,44100"), std::string::npos) << run.out << run.err;
  EXPECT_TRUE(server.paths().contains(QStringLiteral("/tone.mp3?first")))
      << server.paths().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ExportTest, AFailedWriteSaysSoAndLeavesNothing) {
  // A folder already standing at the target path makes the write fail whatever rights the user
  // has.
  const QString folder = dir.filePath(QStringLiteral("is-a-folder.m3u8"));
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_FALSE(Actions().ExportTo(folder));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("Could not write ") + folder))
      << notices[0].text.toStdString();
  // The filter counts files and not folders, so a temporary file left by the failed write would
  // show up beside the settings file.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Orvanta.ini")});
}

}  // namespace
}  // namespace orvanta::testing
