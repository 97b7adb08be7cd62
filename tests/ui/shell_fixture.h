#pragma once
// Set-up of the shell tests: a settings file in a fresh folder, the scripted engine, login
// registrations kept in that folder, and notices caught instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "settings/settings_file.h"
#include "support/fake_engine.h"
#include "temp_dir.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"

namespace orvanta::testing {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    iniPath = (dir.path() / "Orvanta.ini").string();
    settings = std::make_unique<SettingsFile>(iniPath);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig = old;
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    SetNoticeHandler([this](const Notice& n) { notices.push_back(n); });
    SetShellOpenHandler([](const QUrl&) { return true; });
  }

  void TearDown() override {
    window.reset();
    SetNoticeHandler({});
    SetShellOpenHandler({});
    if (oldConfig) {
      ::setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  void WriteIni(const std::string& text) {
    std::ofstream out(iniPath, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string IniText() const { return testing::readFile(iniPath); }

  // The stored text of a key of the main section; nothing when absent.
  std::optional<std::string> Stored(const std::string& key) const {
    const std::string missing = "\x01missing";
    std::string value = settings->ReadString("Orvanta", key, missing);
    if (value == missing) return std::nullopt;
    return value;
  }

  TfrmMain& Start() {
    window = std::make_unique<TfrmMain>(engine, settings.get());
    return *window;
  }

  static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  testing::TempDir dir{"orvanta-shell"};
  std::string iniPath;
  std::unique_ptr<SettingsFile> settings;
  FakeEngine engine;
  std::unique_ptr<TfrmMain> window;
  std::vector<Notice> notices;
  std::optional<std::string> oldConfig;
};

}  // namespace orvanta::testing
