#pragma once
// TfrmMain: the main window. It owns every control of the player, the two timers, the tray
// icon and both popup menus, the selected station (StationUrl) and the PlaybackController
// (`playback`), which owns what plays; the window shows what the controller signals.
//
// The members are split over several files by concern:
//   main_window.cpp            layout, look, the window's own handlers (copy title, homepage,
//                              Hide, Widget, settings switches, slider frame), ReportAudioError
//   main_window_playback.cpp   engine start-up, Play/Pause/Stop as forwards to the controller,
//                              the widgets that follow its signals, volume
//   main_window_stations.cpp   station list: loading, selecting, mouse, previous/next, delete,
//                              add, edit
//   main_window_metadata.cpp   the metadata poller (tmrMetaTimer)
//   main_window_spectrum.cpp   spectrum wiring (renderers, tmrSpectumTimer)
//   main_window_lifecycle.cpp  start-up sequence (FormCreate), show, close-to-hide, Exit, end of
//                              session, destruction, Reset position, tray and menus, widget
//                              command, About, start-with-login switch
//   main_window_tray.cpp       the later tray items, the sleep timer, the tray hint
//   main_window_recording.cpp  recording what plays
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "engine/audio_engine.h"
#include "playback/sleep_countdown.h"
#include "recording/stream_recorder.h"
#include "settings/station_list.h"
#include "spectrum/spectrum_vis.h"
#include "ui/playback/playback_controller.h"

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
  PlaybackController playback;  // what plays; the window follows its signals
  const HSTREAM& Channel;       // the controller's stream
  QString StationUrl;
  TfrmWidget* frmWidget = nullptr;      // created on first use, then only shown and hidden
  TfrmPlaylist* frmPlaylist = nullptr;  // the most recently created add-station dialog
  TFFTData FFTBuffer{};
  std::unique_ptr<TSpectrum> MainSpectrum;
  std::unique_ptr<TSpectrum> WidgetSpectrum;
  bool showMainFormOnStart = true;  // the main window is shown when the main loop starts
  bool& quitRequested;              // Exit or end of session asked for (the controller's: it ends Play's waits)

  // ---- controls ----
  QGroupBox* grpAbout = nullptr;
  ClickLabel* lblInfo = nullptr;
  ClickLabel* lblGenre = nullptr;
  ClickLabel* lblStreamUrl = nullptr;
  QLabel* lblRec = nullptr;  // the red "REC" mark at the end of the title line while recording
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

  // ---- tray icon, menus, pictures (main_window_lifecycle.cpp) ----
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
  QAction* popEditStation = nullptr;
  // The later tray items, one group behind popSepExtras (main_window_extras.cpp).
  QAction* popSepExtras = nullptr;
  QAction* popRecord = nullptr;
  QMenu* popSleep = nullptr;
  QList<QAction*> popSleepTimes;  // Off, 15, 30, 60, 90 minutes
  QMenu* popStations = nullptr;   // every station; choosing one plays it
  void FillStationsMenu();
  QList<QIcon> PngImageList24;  // 24 × 24 pictures, by index
  QList<QIcon> imglist32;       // 32 × 32 pictures, by index

  // ---- start-up and lifecycle (main_window_lifecycle.cpp) ----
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

  // ---- tray and widget (main_window_lifecycle.cpp) ----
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
  void ShowRecordingMarks();  // the window's and the widget's mark as the recorder is
  QString RecordFolder() const;
  void SetSleepTimer(int minutes);  // 0: off
  void tmrSleepTimer();
  // The hint as the station and title make it; the extras (sleep time, recording) follow.
  void SetTrayHint(const QString& hint);
  void UpdateTrayHint();

  // ---- playback (main_window_playback.cpp) ----
  bool CheckEngineVersion();  // false: the version message was shown
  bool StartEngine();         // BASS_Init; false: the error was reported
  void ConfigureEngine();
  void RestoreVolume();
  void cmdPlayClick();
  void cmdPauseClick();
  void cmdStopClick();
  void scrlVolChange();
  void SetPauseCaptions(const QString& caption);
  void ShowPlaybackState();  // the captions and the spectrum timer as the controller has them
  // A stream the engine has released by itself (it ended for good) ends in "No stream".
  void CheckStreamEnded();
  void RepaintSpectrumBoxes();
  // The texts of no stream: the designed captions; what the tags wrote elsewhere goes too.
  void ShowNoStreamTexts();
  // "Connecting…" in the info line while Play waits; the normal texts once it is through.
  void ShowConnectingText();
  void EndWaitTexts();
  static QString InfoDesignText() { return tr("Now playing:"); }
  // Names and descriptions for a screen reader, keys for the buttons (main_window.cpp).
  void DescribeControls();
  // The progress bar's description: stopped, connecting, buffering, playing or paused.
  void ShowBufferState();
  // The info line's text, told to a screen reader once per change (main_window_metadata.cpp).
  void SetInfoText(const QString& text);

  // ---- station list (main_window_stations.cpp) ----
  // The stations; lstPlaylist shows their names in the list's order and follows its changes.
  StationList& Stations() { return stations_; }
  void LoadStationList();
  void SelectCurrentStation();
  // Marks (bold, green, a play triangle) the entry of the station that plays; the selection stays.
  void MarkPlayingStation();
  int PlayingRow() const { return playingRow_; }
  void lstPlaylistMouseDown(Qt::MouseButton button, const QPoint& pos);
  // Enter plays the selected station, Delete removes it; true when the key was one of them.
  bool lstPlaylistKeyDown(int key);
  void PlaySelectedStation();
  void PreviousStation();
  void NextStation();
  void popDelSelClick();
  void cmdAddToPlalistClick();
  void mnuEditManuallyClick();
  // Opens the add dialog in edit mode for the selected station (the menu, F2).
  void popEditStationClick();
  // Moves the station at `from` to `to` and keeps it selected (dragging, Ctrl+Up/Down).
  void MoveStation(int from, int to);

  // ---- metadata (main_window_metadata.cpp) and spectrum (main_window_spectrum.cpp) ----
  void tmrMetaTimer();
  void CreateSpectrumRenderers();
  void CreateWidgetSpectrum();  // right after the widget is created
  void tmrSpectumTimer();

  // ---- the window's own handlers (main_window.cpp) ----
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

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();        // main_window.cpp
  void BuildTrayAndMenus();  // main_window_lifecycle.cpp
  void ConnectPlayback();    // main_window_playback.cpp: the widgets follow the controller
  float Volume() const;      // main_window_playback.cpp: the slider's position over its maximum
  void PaintVolumeFrame();   // main_window.cpp: draws the frame after the slider has painted itself
  void ShowVolumeToolTip();  // main_window.cpp: the position next to the thumb while dragging

  AudioEngine& engine_;
  SettingsFile* settings_;
  StationList stations_{settings_};
  std::vector<int> connectingShown_;  // the bar's value before each connecting shown (nested Plays)
  bool spectrumRunning_ = false;      // the spectrum timer as ShowPlaybackState last set it
  bool paintingVolume_ = false;  // the frame painter forwards the slider's own paint first
  bool startPlacementPending_ = false;  // at the start position, the frame not yet known
  QTimer* frameWatch_ = nullptr;        // waits for the frame after the first show
  QString trayHintBase_;
  int playingRow_ = -1;  // the entry MarkPlayingStation marked
  bool waitTextsShown_ = false;            // "Connecting…" or "Loading" shown by a Play
  bool applicationTitleFromTags_ = false;  // the poller has set the application title
  QString applicationTitleBefore_;
  QString applicationHintBefore_;
  bool trayHintFromTags_ = false;
  QString widgetStationFromTags_;  // the widget's station line as the poller wrote it
};

// Shows what the main loop shows when it starts: the first window whose creation finished.
// That is the desktop widget when the start-up brought it up (it is already on screen),
// otherwise the main window; nothing when HideOnStart is on, unless the tray icon that
// should then be the way back has no notification area to live in.
void ShowStartWindows(TfrmMain& main);

}  // namespace orvanta
