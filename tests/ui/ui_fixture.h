#pragma once
// Shared set-up of the main-window tests: a settings file in a fresh folder, the scripted
// engine, and notices and shell requests caught instead of shown.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/fake_engine.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"

namespace orvanta::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    iniPath = dir.filePath(QStringLiteral("Orvanta.ini")).toStdString();
    settings = std::make_unique<SettingsFile>(iniPath);
    SetNoticeHandler([this](const Notice& n) { notices.push_back(n); });
    SetShellOpenHandler([this](const QUrl& url) {
      opened.push_back(url);
      return shellResult;
    });
  }

  void TearDown() override {
    window.reset();
    SetNoticeHandler({});
    SetShellOpenHandler({});
  }

  // Writes the settings file as given before the window starts.
  void WriteIni(const std::string& text) {
    std::ofstream out(iniPath, std::ios::binary | std::ios::trunc);
    out << text;
  }

  TfrmMain& Start() {
    window = std::make_unique<TfrmMain>(engine, settings.get());
    return *window;
  }

  std::vector<QString> NoticeTexts() const {
    std::vector<QString> texts;
    for (const Notice& n : notices) texts.push_back(n.text);
    return texts;
  }

  QTemporaryDir dir;
  std::string iniPath;
  std::unique_ptr<SettingsFile> settings;
  FakeEngine engine;
  std::unique_ptr<TfrmMain> window;
  std::vector<Notice> notices;
  std::vector<QUrl> opened;
  bool shellResult = true;
};

}  // namespace orvanta::testing
