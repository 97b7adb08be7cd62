#pragma once
// TfrmMain: the main window. It owns every control of the player, the two timers, the tray
// icon and both popup menus, and the playback state (Channel, StationUrl).
//
// The members are split over several files by concern:
//   Main.cpp            layout, look, the window's own handlers (copy title, homepage, Hide,
//                       Widget, settings switches, slider frame), ReportAudioError
//   MainPlayback.cpp    playback controller: engine start-up, Play with its buffering wait,
//                       Pause/Resume, Stop, volume
//   MainStations.cpp    station list: loading, selecting, mouse, previous/next, delete, add, edit
//   MainMetadata.cpp    the metadata poller (tmrMetaTimer)
//   MainSpectrum.cpp    spectrum wiring (renderers, tmrSpectumTimer)
//   MainShell.cpp       start-up sequence (FormCreate), show, close-to-hide, Exit, end of
//                       session, destruction, Reset position, tray and menus, widget command,
//                       About, start-with-login switch
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio_engine.h"
#include "playback/sleep_countdown.h"
#include "recording/stream_recorder.h"
#include "settings/station_list.h"
#include "spectrum/spectrum_vis.h"

class QAction;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTimer;

namespace orvanta {

class SettingsFile;
class ToggleSwitch;
class ClickLabel;
class VersionLabel;
class LinkLabel;
class PaintBox;
class TfrmWidget;
class TfrmPlaylist;

// Thrown out of the start-up sequence when the program must end at once (wrong engine
// version, engine start refused). The program entry catches it and exits.
class StartupAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "start-up aborted"; }
};

class TfrmMain;
extern TfrmMain* frmMain;  // the one main window while it exists

// Shows `text` with the engine's last error name in a modal box owned by the main window.
void ReportAudioError(const QString& text) noexcept;
// The same with a known error code, and `details` behind the box's "Show Details...".
void ReportAudioError(const QString& text, int code, const QString& details) noexcept;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // `settings` may be null (the settings object could not be created): settings accesses
  // then fail inside their guards. Runs the start-up sequence (FormCreate); throws
  // StartupAborted when the program must end.
  TfrmMain(AudioEngine& engine, SettingsFile* settings, QWidget* parent = nullptr);
  ~TfrmMain() override;

  AudioEngine& engine() { return engine_; }
  SettingsFile* settings() { return settings_; }

  // ---- shared state ----
  HSTREAM Channel = 0;
  QString StationUrl;
  TfrmWidget* frmWidget = nullptr;      // created on first use, then only shown and hidden
  TfrmPlaylist* frmPlaylist = nullptr;  // the most recently created add-station dialog
  TFFTData FFTBuffer{};
  std::unique_ptr<TSpectrum> MainSpectrum;
  std::unique_ptr<TSpectrum> WidgetSpectrum;
  bool showMainFormOnStart = true;  // Application.ShowMainForm
  bool quitRequested = false;       // Exit or end of session asked for; ends the buffering wait
  int bufferingWaits = 0;           // Play's buffering waits running (nested Plays count each)

  // ---- controls ----
  QGroupBox* grpAbout = nullptr;
  ClickLabel* lblInfo = nullptr;
  ClickLabel* lblGenre = nullptr;
  ClickLabel* lblStreamUrl = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* cmdPlay = nullptr;
  QPushButton* cmdPause = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdAddToPlalist = nullptr;
  QPushButton* cmdWidget = nullptr;
  QPushButton* cmdHideToSysTray = nullptr;
  QPushButton* cmdAbout = nullptr;
  QWidget* pnlBLeft = nullptr;
  QListWidget* lstPlaylist = nullptr;
  QWidget* pnlBRight = nullptr;
  ToggleSwitch* swHideOnStart = nullptr;
  ToggleSwitch* swShowWidget = nullptr;
  ToggleSwitch* swAutoPlay = nullptr;
  ToggleSwitch* swAutoRunWindows = nullptr;
  ToggleSwitch* swShowTrayIcon = nullptr;
  VersionLabel* EsVersionLabel1 = nullptr;
  QLabel* EsImage2 = nullptr;
  PaintBox* PaintBox1 = nullptr;
  QSlider* scrlVol = nullptr;
  LinkLabel* EsLinkLabel1 = nullptr;
  QTimer* tmrMeta = nullptr;
  QTimer* tmrSpectum = nullptr;

  // ---- tray icon, menus, pictures (MainShell.cpp) ----
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QMenu* popTray = nullptr;
  QAction* popHide = nullptr;
  QAction* popResetPOs = nullptr;
  QAction* popWidget = nullptr;
  QAction* popAbout = nullptr;
  QAction* popPlay = nullptr;
  QAction* popPause = nullptr;
  QAction* popStop = nullptr;
  QAction* popExit = nullptr;
  QMenu* popPLaylist = nullptr;
  QAction* popDelSel = nullptr;
  QAction* popAddStation = nullptr;
  QAction* mnuEditManually = nullptr;
  // The later tray items, one group behind popSepExtras (main_window_extras.cpp).
  QAction* popSepExtras = nullptr;
  QAction* popRecord = nullptr;
  QMenu* popSleep = nullptr;
  QList<QAction*> popSleepTimes;  // Off, 15, 30, 60, 90 minutes
  QList<QIcon> PngImageList24;  // 24 × 24 pictures, by index
  QList<QIcon> imglist32;       // 32 × 32 pictures, by index

  // ---- start-up and lifecycle (MainShell.cpp) ----
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();  // stores the two groups, hides; returns the can-close flag (false)
  void popExitClick();
  void EndSessionRequested();  // session manager's request or SIGTERM
  void FormDestroy();
  void popResetPOsClick();
  void StoreWindowSettings();  // the two guarded write groups of close and Exit
  QPoint StartPosition() const;
  // Whether any part of `frame` (screen pixels) lies on a screen.
  static bool OnSomeScreen(const QRect& frame);

  // ---- tray and widget (MainShell.cpp) ----
  void TrayIcon1DblClick();
  void popWidgetClick();
  void popAboutClick();
  void swAutoRunWindowsClick();
  void ProbeAutoRun();

  // ---- sleep timer and the tray hint's extras (main_window_extras.cpp) ----
  QTimer* tmrSleep = nullptr;
  SleepCountdown sleepCountdown;
  // A sleep-timer "minute" and its fade; tests shorten them.
  std::chrono::milliseconds sleepMinute{60000};
  std::chrono::milliseconds sleepFade{10000};
  void BuildExtraTrayItems();
  // Recording (main_window_recording.cpp): the playing station into RecordFolder.
  QTimer* tmrRecord = nullptr;
  std::shared_ptr<StreamRecorder> recorder;  // null while not recording
  void popRecordClick();
  void StartRecording();
  void StopRecording();
  void tmrRecordTimer();
  QString RecordFolder() const;
  void SetSleepTimer(int minutes);  // 0: off
  void tmrSleepTimer();
  // The hint as the station and title make it; the extras (sleep time, recording) follow.
  void SetTrayHint(const QString& hint);
  void UpdateTrayHint();

  // ---- playback controller (MainPlayback.cpp) ----
  bool CheckEngineVersion();  // false: the version message was shown
  bool StartEngine();         // BASS_Init; false: the error was reported
  void ConfigureEngine();
  void RestoreVolume();
  void cmdPlayClick();
  void cmdPauseClick();
  void cmdStopClick();
  void scrlVolChange();
  void SetPauseCaptions(const QString& caption);
  // A stream the engine has released by itself (it ended for good) ends in "No stream".
  void CheckStreamEnded();
  void RepaintSpectrumBoxes();

  // ---- station list (MainStations.cpp) ----
  // The stations; lstPlaylist shows their names in the list's order and follows its changes.
  StationList& Stations() { return stations_; }
  void LoadStationList();
  void SelectCurrentStation();
  void lstPlaylistMouseDown(Qt::MouseButton button, const QPoint& pos);
  // Enter plays the selected station, Delete removes it; true when the key was one of them.
  bool lstPlaylistKeyDown(int key);
  void PlaySelectedStation();
  void PreviousStation();
  void NextStation();
  void popDelSelClick();
  void cmdAddToPlalistClick();
  void mnuEditManuallyClick();

  // ---- metadata (MainMetadata.cpp) and spectrum (MainSpectrum.cpp) ----
  void tmrMetaTimer();
  void CreateSpectrumRenderers();
  void CreateWidgetSpectrum();  // right after the widget is created
  void tmrSpectumTimer();

  // ---- the window's own handlers (Main.cpp) ----
  void lblInfoClick(QObject* Sender);
  void lblStreamUrlClick();
  void cmdHideToSysTrayClick();
  void cmdWidgetClick();
  void swHideOnStartClick();
  void swShowWidgetClick();
  void swAutoPlayClick();
  void swShowTrayIconClick();
  void scrlVolEnter() {}

  // The settings object; throws when there is none, so that guarded accesses end quietly.
  SettingsFile& Settings() const;
  // The selected position of the station list, -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);

 signals:
  // After every change of the playback state: a stream created, Play's wait over, Pause,
  // Resume, Stop.
  void PlaybackChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();        // Main.cpp
  void BuildTrayAndMenus();  // MainShell.cpp
  struct PendingCreate;  // MainPlayback.cpp: one stream creation running off the UI thread
  // MainPlayback.cpp: creates the stream on a worker thread while the event loop runs.
  // False when a Stop, a newer Play or quitting came first (the creation is abandoned).
  bool ConnectStream(const QString& url, int play, HSTREAM& handle, AudioEngine::CreateFailure& failure);
  bool PlaySuperseded(int play, int stopsBefore) const;
  void EndPendingCreates();  // MainPlayback.cpp: cancels and joins them (before the engine goes)
  void BufferingWait();      // MainPlayback.cpp: Play's wait for the buffer to fill
  float Volume() const;      // MainPlayback.cpp: the slider's position over its maximum
  void PaintVolumeFrame();   // Main.cpp: draws the frame after the slider has painted itself
  void ShowVolumeToolTip();  // Main.cpp: the position next to the thumb while dragging

  AudioEngine& engine_;
  SettingsFile* settings_;
  StationList stations_{settings_};
  int stopCount_ = 0;            // counts Stops, so Play can tell that one came during its wait
  int playDepth_ = 0;            // Plays running (nested by the waits' event pumps)
  int playCount_ = 0;            // counts Plays, so a connecting Play can tell that a newer one came
  std::vector<std::pair<std::thread, std::shared_ptr<PendingCreate>>> creates_;
  bool paintingVolume_ = false;  // the frame painter forwards the slider's own paint first
  bool startPlacementPending_ = false;  // at the start position, the frame not yet known
  QTimer* frameWatch_ = nullptr;        // waits for the frame after the first show
  QString trayHintBase_;
};

// Shows what the main loop shows when it starts: the first window whose creation finished.
// That is the desktop widget when the start-up brought it up (it is already on screen),
// otherwise the main window; nothing when HideOnStart is on, unless the tray icon that
// should then be the way back has no notification area to live in.
void ShowStartWindows(TfrmMain& main);

}  // namespace orvanta
