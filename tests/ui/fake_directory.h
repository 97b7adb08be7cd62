/*
 * Runs a Python script as a local station directory for a test and reports what it was asked. The
 * constructor writes the configuration to a temporary directory, starts the script and waits until
 * it has written its port to a file; url() is built from that port. The script and the object
 * share only files in that directory: configuration, port, request log and error output. paths()
 * and userAgents() read the log afresh at each call, and DirectoryEntry builds stations for the
 * configuration.
 */
#pragma once
// A fake of the station directory's API on 127.0.0.1 (tests/fixtures/fake_directory.py),
// answering from a configuration the test writes: stations, hostile answers by query name,
// and files (logos). It ends with the object.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace orvanta::testing {

class FakeDirectory {
 public:
  explicit FakeDirectory(const QJsonObject& config) : dir_("orvanta-directory") {
    const std::string configPath = (dir_ / "config.json").string();
    QFile file(QString::fromStdString(configPath));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson(QJsonDocument::Compact));
    // Closing flushes the configuration to disk before the script that reads it is started.
    file.close();
    const std::string fixtures = qEnvironmentVariable("ORVANTA_TEST_FIXTURES").toStdString();
    portFile_ = dir_ / "port";
    log_ = dir_ / "requests.log";
    server_ = std::make_unique<test::ChildProcess>(test::SpawnOptions{
        .argv = {"python3", fixtures + "/fake_directory.py", configPath, portFile_.string(), log_.string()},
        .stderrPath = dir_ / "stderr.txt"});
    // Port 0 means not ready yet. Up to 200 tries with 25 ms between them give the script about
    // five seconds to start.
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      const std::string text = test::readFile(portFile_);
      if (!text.empty()) {
        port_ = std::stoi(text);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    // ASSERT cannot be used in a constructor, so a failed start is only recorded, with the
    // script's error output as the reason, and url() then ends in port 0.
    EXPECT_NE(port_, 0) << test::readFile(dir_ / "stderr.txt");
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // Paths (with query) of the requests so far, and their User-Agent headers.
  QStringList paths() const { return field("path"); }
  QStringList userAgents() const { return field("user_agent"); }
  const test::TempDir& dir() const { return dir_; }

 private:
  QStringList field(const char* key) const {
    QStringList values;
    for (const QByteArray& line : QByteArray::fromStdString(test::readFile(log_)).split('\n')) {
      // The log holds one JSON object per line, and its last newline yields an empty piece to
      // skip. A request without the key still adds an empty string, so entries keep the order of
      // the requests.
      if (!line.isEmpty()) values << QJsonDocument::fromJson(line).object().value(QLatin1String(key)).toString();
    }
    return values;
  }

  // Declared first, so it exists before the paths built from it and is destroyed after server_,
  // whose files lie in it.
  test::TempDir dir_;
  std::filesystem::path portFile_;
  std::filesystem::path log_;
  std::unique_ptr<test::ChildProcess> server_;
  int port_ = 0;
};

// A station object as the directory sends it.
inline QJsonObject DirectoryEntry(const QString& name, const QString& url, int clickCount, const QString& uuid = {},
                                  const QString& favicon = {}) {
  // Without a uuid the name supplies one, so "Jazz" becomes "uuid-Jazz" and two stations of one
  // name would share it.
  return QJsonObject{{QStringLiteral("stationuuid"), uuid.isEmpty() ? QStringLiteral("uuid-") + name : uuid},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("url"), url},
                     {QStringLiteral("url_resolved"), url},
                     {QStringLiteral("country"), QStringLiteral("Testland")},
                     {QStringLiteral("countrycode"), QStringLiteral("TL")},
                     {QStringLiteral("language"), QStringLiteral("english")},
                     {QStringLiteral("codec"), QStringLiteral("MP3")},
                     {QStringLiteral("bitrate"), 128},
                     {QStringLiteral("tags"), QStringLiteral("jazz,test")},
                     {QStringLiteral("favicon"), favicon},
                     {QStringLiteral("clickcount"), clickCount}};
}

}  // namespace orvanta::testing
