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
#include <QUuid>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace orvanta::testing {

class FakeDirectory {
 public:
  explicit FakeDirectory(const QJsonObject& config) : dir_("orvanta-directory") {
    configPath_ = dir_ / "config.json";
    log_ = dir_ / "requests.log";
    setConfig(config);
    const std::string fixtures = qEnvironmentVariable("ORVANTA_TEST_FIXTURES").toStdString();
    portFile_ = dir_ / "port";
    // Debian's own interpreter starts faster than a version manager's shim.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    server_ = std::make_unique<testing::ChildProcess>(
        testing::SpawnOptions{.argv = {python, fixtures + "/fake_directory.py", configPath_.string(),
                                    portFile_.string(), log_.string()},
                           .stderrPath = dir_ / "stderr.txt"});
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      const std::string text = testing::readFile(portFile_);
      if (!text.empty()) {
        port_ = std::stoi(text);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    EXPECT_NE(port_, 0) << testing::readFile(dir_ / "stderr.txt");
  }

  // What the next requests are answered from; the request log starts afresh.
  void setConfig(const QJsonObject& config) {
    QFile file(QString::fromStdString(configPath_.string()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(config).toJson(QJsonDocument::Compact));
    file.close();
    QFile::remove(QString::fromStdString(log_.string()));
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // Paths (with query) of the requests so far, and their User-Agent headers.
  QStringList paths() const { return field("path"); }
  QStringList userAgents() const { return field("user_agent"); }
  const testing::TempDir& dir() const { return dir_; }

 private:
  QStringList field(const char* key) const {
    QStringList values;
    for (const QByteArray& line : QByteArray::fromStdString(testing::readFile(log_)).split('\n')) {
      if (!line.isEmpty())
        values << QJsonDocument::fromJson(line).object().value(QLatin1String(key)).toString();
    }
    return values;
  }

  testing::TempDir dir_;
  std::filesystem::path configPath_;
  std::filesystem::path portFile_;
  std::filesystem::path log_;
  std::unique_ptr<testing::ChildProcess> server_;
  int port_ = 0;
};

// The directory's kind of identifier, made from the station's name.
inline QString UuidFor(const QString& name) {
  return QUuid::createUuidV5(QUuid(), name).toString(QUuid::WithoutBraces);
}

// A station object as the directory sends it.
inline QJsonObject DirectoryEntry(const QString& name, const QString& url, int clickCount,
                                  const QString& uuid = {}, const QString& favicon = {}) {
  return QJsonObject{{QStringLiteral("stationuuid"), uuid.isEmpty() ? UuidFor(name) : uuid},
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
