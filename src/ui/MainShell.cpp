// Minimal start-up and lifecycle so the window runs; the lifecycle owner replaces this file.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>

#include "orvanta/build_config.h"
#include "settings/settings_file.h"
#include "ui/Main.h"
#include "ui/toggle_switch.h"

namespace orvanta {

// Runs the start-up steps in a fixed order: station, engine, volume, then autoplay, window
// position and the remaining switches. Each group of settings reads has its own try block, so a
// failed read leaves the current values in place and start-up goes on.
void TfrmMain::FormCreate() {
  try {
    StationUrl = QString::fromStdString(Settings().ReadString("Orvanta", "url", build::kDefaultStationUrl));
  } catch (...) {
  }
  LoadStationList();
  SelectCurrentStation();
  // Unlike a failed settings read, an engine failure ends start-up: the exception leaves
  // FormCreate and none of the later steps run.
  if (!CheckEngineVersion()) throw StartupAborted();
  if (!StartEngine()) throw StartupAborted();
  ConfigureEngine();
  RestoreVolume();
  // Called directly, so the handler runs even if the restored volume equals the one the slider
  // already had.
  scrlVolChange();
  try {
    swHideOnStart->setChecked(Settings().ReadBool("Orvanta", "HideOnStart", false));
  } catch (...) {
  }
  showMainFormOnStart = !swHideOnStart->isChecked();
  try {
    swAutoPlay->setChecked(Settings().ReadBool("Orvanta", "AutoPlay", false));
  } catch (...) {
  }
  // Comes after the engine is configured and the volume restored, so playback does not begin
  // before either. click() acts like a press of the button and does nothing while it is disabled.
  if (swAutoPlay->isChecked()) cmdPlay->click();
  if (TrayIcon1) TrayIcon1->setToolTip(windowTitle());
  move(StartPosition());
  try {
    // The default is the position just set from StartPosition, so a missing entry keeps that
    // coordinate. Top is applied before Left is read, so a failure on Left still keeps the stored
    // Top.
    const int top = Settings().ReadInteger("Orvanta", "Top", y());
    move(x(), top);
    const int left = Settings().ReadInteger("Orvanta", "Left", x());
    move(left, y());
  } catch (...) {
  }
  try {
    swShowWidget->setChecked(Settings().ReadBool("Orvanta", "DesktopWidget", false));
  } catch (...) {
  }
  if (swShowWidget->isChecked()) popWidgetClick();
  try {
    swShowTrayIcon->setChecked(Settings().ReadBool("Orvanta", "ShowTrayIcon", true));
  } catch (...) {
  }
  CreateSpectrumRenderers();
  ProbeAutoRun();
}

void TfrmMain::FormShow() {}

// Saves and hides, and returns false on every call; EndSessionRequested uses it for those two
// effects and ignores the result.
bool TfrmMain::FormCloseQuery() {
  StoreWindowSettings();
  hide();
  return false;
}

void TfrmMain::popExitClick() {
  StoreWindowSettings();
  quitRequested = true;
  QCoreApplication::quit();
}

void TfrmMain::EndSessionRequested() {
  FormCloseQuery();
  quitRequested = true;
  QCoreApplication::quit();
}

// BASS_Free also frees the device's streams, so their handles must not be used afterwards.
void TfrmMain::FormDestroy() { engine_.BASS_Free(); }

void TfrmMain::popResetPOsClick() { move(StartPosition()); }

void TfrmMain::StoreWindowSettings() {
  // One try block covers all four writes: if one throws, the ones after it are skipped and the
  // earlier ones have already been made.
  try {
    Settings().WriteInteger("Orvanta", "vol", scrlVol->value());
    Settings().WriteString("Orvanta", "url", StationUrl.toStdString());
    Settings().WriteInteger("Orvanta", "Top", y());
    Settings().WriteInteger("Orvanta", "Left", x());
  } catch (...) {
  }
}

QPoint TfrmMain::StartPosition() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the current position is returned, so a move to it leaves the window where it
  // is.
  if (screen == nullptr) return pos();
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  return {area.width() - size.width() - 5, area.height() - size.height() - 5};
}

void TfrmMain::TrayIcon1DblClick() {
  if (isVisible()) {
    hide();
  } else {
    show();
    raise();
    activateWindow();
  }
}

void TfrmMain::popWidgetClick() {
  try {
    Settings().WriteBool("Orvanta", "DesktopWidget", true);
  } catch (...) {
  }
  swShowWidget->setChecked(true);
}

void TfrmMain::popAboutClick() {}
void TfrmMain::swAutoRunWindowsClick() {}
void TfrmMain::ProbeAutoRun() {}

void TfrmMain::BuildTrayAndMenus() {
  TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
  // The window is the parent because setContextMenu does not take ownership of the menu.
  popTray = new QMenu(this);
  popHide = popTray->addAction(QStringLiteral("Show/Hide"), this, [this] { TrayIcon1DblClick(); });
  popResetPOs = popTray->addAction(QStringLiteral("Reset position"), this, [this] { popResetPOsClick(); });
  popWidget = popTray->addAction(QStringLiteral("Widget"), this, [this] { popWidgetClick(); });
  popAbout = popTray->addAction(QStringLiteral("About..."), this, [this] { popAboutClick(); });
  popTray->addSeparator();
  popPlay = popTray->addAction(QStringLiteral("Play"), this, [this] { cmdPlayClick(); });
  popPause = popTray->addAction(QStringLiteral("Pause"), this, [this] { cmdPauseClick(); });
  popStop = popTray->addAction(QStringLiteral("Stop"), this, [this] { cmdStopClick(); });
  popTray->addSeparator();
  popExit = popTray->addAction(QStringLiteral("Exit"), this, [this] { popExitClick(); });
  TrayIcon1->setContextMenu(popTray);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // The signal also reports single clicks, middle clicks and context requests; without this test
    // each of them would toggle the window.
    if (reason == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
  });

  popPLaylist = new QMenu(this);
  popDelSel = popPLaylist->addAction(QStringLiteral("Delete selected"), this, [this] { popDelSelClick(); });
  popAddStation = popPLaylist->addAction(QStringLiteral("Add new station"), this, [this] { cmdAddToPlalistClick(); });
  mnuEditManually = popPLaylist->addAction(QStringLiteral("Edit manually..."), this, [this] { mnuEditManuallyClick(); });
  TrayIcon1->show();
}

}  // namespace orvanta
