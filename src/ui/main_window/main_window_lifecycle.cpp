// The main window's start-up sequence and lifecycle: creation, show,
// close-to-hide, Exit, the end of the session, destruction and "Reset
// position"; the tray icon with its menus, the show/hide toggle, bringing up
// the desktop widget, About, and start with login.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTimer>
#include <exception>

#include "orvanta/build_config.h"
#include "platform/executable_path.h"
#include "platform/autostart.h"
#include "settings/settings_file.h"
#include "ui/dialogs/about_box.h"
#include "ui/main_window/main_window.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/find_stations/station_directory_actions.h"
#include "ui/history/install_history.h"
#include "ui/output/even_loudness.h"
#include "ui/output/output_device_menu.h"
#include "ui/look/icons.h"
#include "ui/widgets/menu_group.h"
#include "ui/dialogs/notices.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta {

namespace {

constexpr int kStartEdgeGap = 5;         // the start position's distance from the work area's edges
// How often and how long a newly shown window waits for the window manager's frame.
constexpr int kFrameWatchMs = 25;
constexpr int kFrameWatchTicks = 120;
constexpr int kTrayMenuIconPx = kSmallPictureSize;
constexpr int kPlaylistMenuIconPx = kLargePictureSize;

// The error box of an error nobody caught: its text, the application title, an
// error icon.
void ReportUncaught(const QString& text) {
  ShowNotice({nullptr, ApplicationTitle(), false, text, NoticeIcon::Error});
}

}  // namespace

// ---- start-up ----

void TfrmMain::FormCreate() {
  // The order matters: each stored setting is restored through the control's own handler,
  // and later steps rely on what earlier ones set up. The volume slider's frame painter
  // came with the layout.
  try {
    StationUrl = QString::fromStdString(Settings().ReadString("Orvanta", "url", build::kDefaultStationUrl));
  } catch (...) {
  }
  TrayIcon1->setIcon(ApplicationIcon());
  LoadStationList();
  SelectCurrentStation();
  // A wrong engine version or a refused start ends the program here.
  if (!CheckEngineVersion()) throw StartupAborted();
  if (!StartEngine()) throw StartupAborted();
  ConfigureEngine();
  RestoreVolume();
  scrlVolChange();
  try {
    swHideOnStart->setChecked(Settings().ReadBool("Orvanta", "HideOnStart", false));
  } catch (...) {
  }
  showMainFormOnStart = !swHideOnStart->isChecked();
  // Play, buffering wait included, runs to its end before the start-up goes on.
  try {
    swAutoPlay->setChecked(Settings().ReadBool("Orvanta", "AutoPlay", false));
  } catch (...) {
  }
  if (swAutoPlay->isChecked()) cmdPlay->click();
  SetTrayHint(windowTitle());
  // Top first, then left.
  const QPoint start = StartPosition();
  move(x(), start.y());
  move(start.x(), y());
  // One group: a failed read of Top skips Left.
  try {
    const int top = Settings().ReadInteger("Orvanta", "Top", y());
    move(x(), top);
    const int left = Settings().ReadInteger("Orvanta", "Left", x());
    move(left, y());
  } catch (...) {
  }
  // A stored place that no screen shows any more (the screens changed since) would leave the
  // window out of reach: it goes where a first start puts it.
  if (!OnSomeScreen(QRect(pos(), frameGeometry().size()))) {
    move(x(), start.y());
    move(start.x(), y());
  }
  // Until the window is first shown the window system has not said how tall its frame is, so
  // the start position is taken again once it has (see FormShow).
  startPlacementPending_ = pos() == start;
  // Turning the switch on already brings the widget up once; the click shows it again.
  try {
    swShowWidget->setChecked(Settings().ReadBool("Orvanta", "DesktopWidget", false));
  } catch (...) {
  }
  if (swShowWidget->isChecked()) popWidget->trigger();
  try {
    swShowTrayIcon->setChecked(Settings().ReadBool("Orvanta", "ShowTrayIcon", true));
  } catch (...) {
  }
  // The widget's renderer too when the widget is up by now.
  CreateSpectrumRenderers();
  ProbeAutoRun();
}

void ShowStartWindows(TfrmMain& main) {
  if (main.showMainFormOnStart) {
    if (main.frmWidget != nullptr) {
      main.frmWidget->show();
    } else {
      main.show();
    }
    return;
  }
  // Hidden on start, the program is meant to be reached through its tray icon. A desktop
  // without a notification area has no place for it, so the main window stands in.
  const bool trayIconWanted = main.swShowTrayIcon->isChecked();
  if (main.frmWidget == nullptr && trayIconWanted && !QSystemTrayIcon::isSystemTrayAvailable()) main.show();
}

// The window system gives the program no hidden application window with a
// taskbar button of its own, so there is nothing to hide when the main window
// is shown. A window at its start position is placed again once its frame is known.
void TfrmMain::FormShow() {
  if (!startPlacementPending_ || frameWatch_ != nullptr) return;
  frameWatch_ = new QTimer(this);
  frameWatch_->setInterval(kFrameWatchMs);
  connect(frameWatch_, &QTimer::timeout, this, [this, ticks = 0, placed = pos()]() mutable {
    const bool framed = frameGeometry().size() != geometry().size();
    const bool moved = pos() != placed;  // by the user or the program: that place stays
    if (!framed && !moved && ++ticks < kFrameWatchTicks && isVisible()) return;
    frameWatch_->deleteLater();
    frameWatch_ = nullptr;
    startPlacementPending_ = false;
    if (!framed || moved) return;  // no window manager (no frame), hidden again, or moved
    const QPoint start = StartPosition();
    move(x(), start.y());
    move(start.x(), y());
  });
  frameWatch_->start();
}

bool TfrmMain::OnSomeScreen(const QRect& frame) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return true;  // nothing to tell
  for (const QScreen* screen : screens) {
    if (screen->geometry().intersects(frame)) return true;
  }
  return false;
}

QPoint TfrmMain::StartPosition() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return pos();
  // The work area's size only, not its offset.
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  return {area.width() - size.width() - kStartEdgeGap, area.height() - size.height() - kStartEdgeGap};
}

// ---- close, Exit, end of session, destruction ----

void TfrmMain::StoreWindowSettings() {
  try {
    Settings().WriteInteger("Orvanta", "vol", scrlVol->value());
    Settings().WriteString("Orvanta", "url", StationUrl.toStdString());
    Settings().WriteInteger("Orvanta", "Top", y());
    Settings().WriteInteger("Orvanta", "Left", x());
  } catch (...) {
  }
  // The widget's group runs even when the first one failed.
  if (frmWidget != nullptr) {
    try {
      Settings().WriteInteger("Orvanta", "TopWidget", frmWidget->y());
      Settings().WriteInteger("Orvanta", "LeftWidget", frmWidget->x());
    } catch (...) {
    }
  }
}

bool TfrmMain::FormCloseQuery() {
  StoreWindowSettings();
  hide();
  return false;
}

void TfrmMain::popExitClick() {
  StopRecording();  // the file is closed whole before the program ends
  StoreWindowSettings();
  // The main loop ends when it gets back to it; before it runs (Exit during the start-up's
  // buffering wait) the entry sees the flag and does not start it. exit() rather than quit():
  // quit() would first ask every window to close, and ours only hide.
  quitRequested = true;
  QCoreApplication::exit(0);
}

void TfrmMain::EndSessionRequested() {
  FormCloseQuery();
}

void TfrmMain::FormDestroy() {
  StopRecording();
  playback.EndPendingCreates();
  engine_.BASS_Free();
  // The widget has no parent window (it stands on the desktop), so it goes with
  // us.
  delete frmWidget;
  frmWidget = nullptr;
}

void TfrmMain::popResetPOsClick() {
  const QPoint start = StartPosition();
  move(x(), start.y());
  move(start.x(), y());
  if (frmWidget != nullptr) {
    frmWidget->move(frmWidget->x(), y());
    frmWidget->move(x(), frmWidget->y());
  }
}

// ---- tray and widget ----

void TfrmMain::TrayIcon1DblClick() {
  if (isVisible()) {
    hide();
    return;
  }
  show();
  raise();
  activateWindow();
}

void TfrmMain::popWidgetClick() {
  if (frmWidget == nullptr) {
    frmWidget = new TfrmWidget(*this);
    CreateWidgetSpectrum();
    if (recorder) frmWidget->ShowRecording(true);
  }
  frmWidget->show();
  try {
    Settings().WriteBool("Orvanta", "DesktopWidget", true);
  } catch (...) {
  }
  // When it was off this runs swShowWidgetClick, which comes back here once
  // more.
  swShowWidget->setChecked(true);
}

void TfrmMain::popAboutClick() {
  ShowAboutBox();
}

// ---- start with login ----

void TfrmMain::swAutoRunWindowsClick() {
  const std::u16string exePath = ExecutablePath();
  if (!swAutoRunWindows->isChecked()) {
    UnregisterAutoRun(exePath);
    return;
  }
  try {
    RegisterAutoRun(exePath);
  } catch (const std::exception& error) {
    // Nothing is stored; the switch stays on until the next start.
    ReportUncaught(QString::fromUtf8(error.what()));
  }
}

void TfrmMain::ProbeAutoRun() {
  swAutoRunWindows->setChecked(IsAutoRunRegistered(ExecutablePath()));
}

// ---- building the tray icon and menus ----

void TfrmMain::BuildTrayAndMenus() {
  PngImageList24 = MakePngImageList24();
  imglist32 = MakeImgList32();

  popTray = new QMenu(this);
  popTray->setObjectName(QStringLiteral("popTray"));
  SetMenuIconSize(popTray, kTrayMenuIconPx);
  const auto add = [this](QMenu* menu, const char* name, const QIcon& picture, const QString& caption,
                          auto handler) {
    QAction* action = menu->addAction(picture, caption);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  popHide = add(popTray, "popHide", PngImageList24[kPicShowHide], tr("Show\\hide main window"),
                [this] { TrayIcon1DblClick(); });
  popResetPOs = add(popTray, "popResetPOs", PngImageList24[kPicReset], tr("Reset position"),
                    [this] { popResetPOsClick(); });
  popWidget = add(popTray, "popWidget", PngImageList24[kPicWidget], tr("Widget"),
                  [this] { popWidgetClick(); });
  popAbout = add(popTray, "popAbout", PngImageList24[kPicAbout], tr("About"),
                 [this] { popAboutClick(); });
  popTray->addSeparator()->setObjectName(QStringLiteral("popSep"));
  popPlay =
      add(popTray, "popPlay", PngImageList24[kPicPlay], tr("Play"), [this] { cmdPlayClick(); });
  popPause = add(popTray, "popPause", PngImageList24[kPicPause], tr("Pause"),
                 [this] { cmdPauseClick(); });
  popStop =
      add(popTray, "popStop", PngImageList24[kPicStop], tr("Stop"), [this] { cmdStopClick(); });
  popTray->addSeparator()->setObjectName(QStringLiteral("popSep2"));
  popExit =
      add(popTray, "popExit", PngImageList24[kPicExit], tr("Exit"), [this] { popExitClick(); });
  BuildExtraTrayItems();

  popPLaylist = new QMenu(this);
  popPLaylist->setObjectName(QStringLiteral("popPLaylist"));
  SetMenuIconSize(popPLaylist, kPlaylistMenuIconPx);
  popDelSel = add(popPLaylist, "popDelSel", imglist32[kPicDelete], tr("Delete selected"),
                  [this] { popDelSelClick(); });
  popAddStation = add(popPLaylist, "popAddStation", imglist32[kPicAdd], tr("Add new station"),
                      [this] { cmdAddToPlalistClick(); });
  mnuEditManually = add(popPLaylist, "mnuEditManually", imglist32[kPicEditFile],
                        tr("Edit manually..."), [this] { mnuEditManuallyClick(); });
  // Added later than the designed items: it opens their group behind the separator.
  popEditStation = new QAction(imglist32[kPicEditFile], tr("Edit station..."), popPLaylist);
  popEditStation->setObjectName(QStringLiteral("popEditStation"));
  connect(popEditStation, &QAction::triggered, this, [this] { popEditStationClick(); });
  AddToAddedItems(popPLaylist, QStringLiteral("mnuSepExtras"), popEditStation);
  popEditStation->setShortcut(QKeySequence(Qt::Key_F2));

  // Visible from its creation; the start-up gives it the application's icon and
  // hint, and hides it when the stored setting says so. Without a notification
  // area the program is still reached through the main window and the widget.
  TrayIcon1 = new QSystemTrayIcon(ApplicationIcon(), this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setContextMenu(popTray);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
  });
  TrayIcon1->show();

  // Finding, importing and exporting stations: menu items behind their own separator.
  StationDirectoryActions::Install(*this);
  // The titles that played: kept from the start, shown in the History window.
  InstallTitleHistory(*this);
  // Where the sound goes: the tray's "Output device" submenu.
  OutputDeviceMenu::Install(*this);
  // How loud it plays: "Even out loudness" beside it.
  EvenLoudness::Install(*this);
}

}  // namespace orvanta
