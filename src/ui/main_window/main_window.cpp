// TfrmMain's layout: every control at its place, the timers, and the window's own handlers
// (clipboard copy, homepage link, the switches).
#include "ui/main_window/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <stdexcept>
#include <vector>

#include "orvanta/build_config.h"
#include "playback/error_names.h"
#include "settings/settings_file.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/labels.h"
#include "ui/look/logo.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/widgets/paint_box.h"
#include "ui/widgets/station_list_box.h"
#include "ui/look/style.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta {

// The one main window, for code that has no pointer to it. It is null before construction, after
// destruction and after an aborted start, so users have to check it.
TfrmMain* frmMain = nullptr;

namespace {

constexpr int kClientWidth = 384;
constexpr int kClientHeight = 341;
constexpr int kMinWidth = 319;
constexpr int kMinHeight = 290;
constexpr int kMetaIntervalMs = 1500;
// Ten ticks a second, for the moving spectrum.
constexpr int kSpectrumIntervalMs = 100;
constexpr int kRecordingMarkWidth = 26;
const QColor kLinkColour(46, 125, 50);  // 3308846 as 0x00BBGGRR

// Keeps children where their anchors say when their parent changes size, the way the window
// was designed: an edge that is anchored keeps its distance to the parent's edge; with neither
// side of an axis anchored the control keeps its centre's offset from the parent's centre.
class Anchors : public QObject {
 public:
  // Becomes a child of the widget it watches, so it is deleted along with it and needs no owner
  // elsewhere. designSize is the parent size that the rectangles given to Place refer to.
  Anchors(QWidget* parent, QSize designSize) : QObject(parent), parent_(parent), design_(designSize) {
    parent->installEventFilter(this);
  }

  // Stores the designed rectangle along with the edges. Later moves start from this rectangle and
  // not from the current geometry, so rounding doesn't add up over repeated resizes.
  void Place(QWidget* child, QRect designRect, Qt::Edges edges) {
    child->setGeometry(designRect);
    entries_.push_back({child, designRect, edges});
  }

 protected:
  // Only listens: returning false lets the parent handle its own resize as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent_ && event->type() == QEvent::Resize) Apply();
    return false;
  }

 private:
  struct Entry {
    // Turns null when the control is deleted, so Apply can skip the entry instead of touching
    // freed memory.
    QPointer<QWidget> widget;
    QRect design;
    Qt::Edges edges;
  };

  // Works out position and length on one axis; Apply calls it once for x and once for y. With a
  // parent grown from 198 to 218, grow is 20: a control at 98, 34 wide, stays at 98 and becomes 54
  // wide with both edges anchored, moves to 118 with the far edge alone, stays put with the near
  // edge alone, and moves to 108 with neither.
  static std::pair<int, int> Axis(int pos, int len, int designTotal, int total, bool nearEdge, bool farEdge) {
    const int grow = total - designTotal;
    // A parent shrunk below the control's margins would give a negative length, so it stops at 0.
    if (nearEdge && farEdge) return {pos, std::max(0, len + grow)};
    if (farEdge) return {pos + grow, len};
    if (nearEdge) return {pos, len};
    return {pos + grow / 2, len};
  }

  void Apply() {
    const QSize now = parent_->size();
    for (const Entry& e : entries_) {
      if (e.widget == nullptr) continue;
      const auto [x, w] = Axis(e.design.x(), e.design.width(), design_.width(), now.width(),
                               e.edges.testFlag(Qt::LeftEdge), e.edges.testFlag(Qt::RightEdge));
      const auto [y, h] = Axis(e.design.y(), e.design.height(), design_.height(), now.height(),
                               e.edges.testFlag(Qt::TopEdge), e.edges.testFlag(Qt::BottomEdge));
      e.widget->setGeometry(x, y, w, h);
    }
  }

  QWidget* parent_;
  QSize design_;
  std::vector<Entry> entries_;
};

// Full width at a fixed distance from the top; the height stays as designed.
constexpr Qt::Edges kTopAligned = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
constexpr Qt::Edges kBottomAligned = Qt::LeftEdge | Qt::BottomEdge | Qt::RightEdge;
constexpr Qt::Edges kLeftAligned = Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge;
constexpr Qt::Edges kClient = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
// Moves with the lower right corner and never stretches.
constexpr Qt::Edges kRightBottom = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kTopLeft = Qt::LeftEdge | Qt::TopEdge;

// Sets the object name and hands the same pointer back, so a control can be created, named and
// stored in one expression. The names are in use: the style sheet selects by them and the
// shortcuts derive theirs from them.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// The order of the steps counts. Channel and quitRequested are obtained from playback, which
// therefore has to be initialised before them. The controls must exist before the tray, the menus
// and the playback connections are set up, and FormCreate comes last, when all of that is in
// place.
TfrmMain::TfrmMain(AudioEngine& engine, SettingsFile* settings, QWidget* parent)
    : QMainWindow(parent),
      playback(engine),
      Channel(playback.channelRef()),
      quitRequested(playback.quitFlag()),
      engine_(engine),
      settings_(settings) {
  // Set before the build steps, so an error reported during start-up already finds the window.
  frmMain = this;
  InstallAccessibleInterfaces();
  BuildLayout();
  BuildTrayAndMenus();
  ConnectPlayback();
  try {
    FormCreate();
  } catch (const StartupAborted&) {
    // A constructor that throws never reaches the destructor, so the global has to be cleared here
    // or it would point at a destroyed window.
    frmMain = nullptr;
    throw;
  } catch (const std::exception& e) {
    // An error that escapes a start-up step ends the sequence; the window exists all the same.
    ShowNotice({nullptr, ApplicationTitle(), false, QString::fromUtf8(e.what()), NoticeIcon::Error});
  }
}

// The timers stop first, so no tick can run against state that FormDestroy is taking down.
TfrmMain::~TfrmMain() {
  tmrMeta->stop();
  tmrSpectum->stop();
  FormDestroy();
  // Cleared only if it still names this window, so that destroying one window doesn't wipe the
  // entry of another.
  if (frmMain == this) frmMain = nullptr;
}

// Throws when the window was made without settings. The switch handlers call it inside their try
// blocks, so a missing file and a failed write end the same way: the switch moves but nothing is
// stored.
SettingsFile& TfrmMain::Settings() const {
  if (settings_ == nullptr) throw std::runtime_error("The settings file is not available");
  return *settings_;
}

// Creates every control at its designed rectangle, with one Anchors object for each container.
// Rectangles are relative to the container, not to the window. Stacking, tab order and
// descriptions come after the controls they refer to, and the timers come last.
void TfrmMain::BuildLayout() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(tr("Orvanta - internet radio client by Morvessa"));
  // A tool window: small caption, no taskbar entry; the user does not resize it.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(WindowFont());
  QIcon logoIcon;
  // One pixmap of 96 and one of 192 device pixels, so a high-resolution screen needn't enlarge the
  // small one.
  logoIcon.addPixmap(DrawLogo(1.0));
  logoIcon.addPixmap(DrawLogo(2.0));
  setWindowIcon(logoIcon);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  // The user does not resize it (the layout is drawn for this size; smaller, Play would be
  // hidden and the version label would run into a switch): the least size and the most are one.
  static_assert(kMinWidth <= kClientWidth && kMinHeight <= kClientHeight);
  setFixedSize(kClientWidth, kClientHeight);
  auto* clientAnchors = new Anchors(client, {kClientWidth, kClientHeight});

  // ---- the group box across the top ----
  grpAbout = Named(new QGroupBox(tr("About radio station"), client), "grpAbout");
  clientAnchors->Place(grpAbout, {0, 0, 384, 91}, kTopAligned);
  auto* grpAnchors = new Anchors(grpAbout, {384, 91});

  // The three text rows are 13 px high and start at 15, 28 and 41, so they touch without
  // overlapping.
  auto makeInfoLabel = [&](const char* name, const QString& text, const QString& hint, int top) {
    auto* label = Named(new ClickLabel(text, grpAbout), name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setToolTip(hint);
    // A long title or address ends in "…" instead of being cut mid-letter.
    label->setElided(true);
    grpAnchors->Place(label, {7, top, 370, 13}, kTopAligned);
    return label;
  };
  const QString copyHint = tr("Click to copy to clipboard");
  lblInfo = makeInfoLabel("lblInfo", tr("Now playing:"), copyHint, 15);
  lblInfo->setFont(WindowFont(true));
  lblInfo->setCursor(Qt::PointingHandCursor);
  lblGenre = makeInfoLabel("lblGenre", tr("Genre:"), copyHint, 28);
  lblStreamUrl = makeInfoLabel("lblStreamUrl", tr("Stream url:"), tr("Click to visit"), 41);
  lblStreamUrl->setCursor(Qt::PointingHandCursor);
  lblRec = Named(new QLabel(tr("REC"), grpAbout), "lblRec");
  lblRec->setStyleSheet(RecordingMarkStyle());
  lblRec->setAlignment(Qt::AlignCenter);
  lblRec->setToolTip(tr("Recording"));
  // Ends at 351 + 26 = 377, where lblInfo also ends (7 + 370). It lies over the tail of the title
  // row, which is why it stays hidden at first.
  grpAnchors->Place(lblRec, {377 - kRecordingMarkWidth, 15, kRecordingMarkWidth, 13}, Qt::TopEdge | Qt::RightEdge);
  lblRec->hide();
  connect(lblInfo, &ClickLabel::clicked, this, [this] { lblInfoClick(lblInfo); });
  connect(lblStreamUrl, &ClickLabel::clicked, this, [this] { lblStreamUrlClick(); });

  // Buttons 25 high at 68 end at 93, 2 px below the 91 px group box; the bottom margin in the
  // application's style sheet makes up for that.
  auto makeButton = [&](const char* name, const QString& caption, const QString& hint, QRect place) {
    auto* button = Named(new QPushButton(caption, grpAbout), name);
    button->setToolTip(hint);
    grpAnchors->Place(button, place, kRightBottom);
    return button;
  };
  cmdPlay = makeButton("cmdPlay", tr("Play"), {}, {5, 68, 49, 25});
  ProgressBar1 = Named(new QProgressBar(grpAbout), "ProgressBar1");
  ProgressBar1->setOrientation(Qt::Vertical);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  // Starts at 53 while Play runs to 5 + 49 = 54, so the two share one column of pixels.
  grpAnchors->Place(ProgressBar1, {53, 69, 7, 22}, kTopLeft);
  cmdPause = makeButton("cmdPause", tr("Pause"), {}, {60, 68, 50, 25});
  cmdStop = makeButton("cmdStop", tr("Stop"), {}, {116, 68, 42, 25});
  cmdAddToPlalist = makeButton("cmdAddToPlalist", tr("Add station"),
                               tr("Add online radio station to playlist..."), {164, 68, 75, 25});
  cmdWidget = makeButton("cmdWidget", tr("Widget"), tr("Hide to tray and show widget"), {244, 68, 61, 25});
  cmdHideToSysTray = makeButton("cmdHideToSysTray", tr("Hide"), {}, {309, 68, 36, 25});
  cmdAbout = makeButton("cmdAbout", tr("?"), tr("About this software..."), {349, 68, 31, 25});
  ProgressBar1->raise();  // lies over the Play button's right edge
  connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlayClick(); });
  connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPauseClick(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStopClick(); });
  connect(cmdAddToPlalist, &QPushButton::clicked, this, [this] { cmdAddToPlalistClick(); });
  connect(cmdWidget, &QPushButton::clicked, this, [this] { cmdWidgetClick(); });
  connect(cmdHideToSysTray, &QPushButton::clicked, this, [this] { cmdHideToSysTrayClick(); });
  connect(cmdAbout, &QPushButton::clicked, this, [this] { popAboutClick(); });

  // ---- the station list on the left ----
  pnlBLeft = Named(new QWidget(client), "pnlBLeft");
  clientAnchors->Place(pnlBLeft, {0, 91, 186, 250}, kLeftAligned);
  auto* leftAnchors = new Anchors(pnlBLeft, {186, 250});
  auto* stations = Named(new StationListBox(pnlBLeft), "lstPlaylist");
  lstPlaylist = stations;
  lstPlaylist->installEventFilter(this);  // Enter plays, Delete removes
  leftAnchors->Place(lstPlaylist, {0, 0, 186, 250}, kClient);
  // With this policy the list emits a signal instead of passing the event up to the window, which
  // would open the tray menu.
  lstPlaylist->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(stations, &StationListBox::mouseDown, this,
          [this](Qt::MouseButton button, const QPoint& pos) { lstPlaylistMouseDown(button, pos); });
  connect(lstPlaylist, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // Positions from a scrolling widget count from its viewport, not its frame, so the viewport
    // does the mapping.
    if (popPLaylist != nullptr) popPLaylist->popup(lstPlaylist->viewport()->mapToGlobal(pos));
  });

  // ---- the settings panel on the right ----
  pnlBRight = Named(new QWidget(client), "pnlBRight");
  clientAnchors->Place(pnlBRight, {186, 91, 198, 250}, kClient);
  auto* rightAnchors = new Anchors(pnlBRight, {198, 250});

  auto makeSwitch = [&](const char* name, const QString& on, const QString& off, int top) {
    auto* sw = Named(new ToggleSwitch(on, off, pnlBRight), name);
    rightAnchors->Place(sw, {3, top, 193, 20}, kTopAligned);
    return sw;
  };
  swHideOnStart = makeSwitch("swHideOnStart", tr("Hide on start"), tr("Don't hide on start"), 11);
  swShowWidget = makeSwitch("swShowWidget", tr("Desktop widget"), tr("No desktop widget"), 36);
  swAutoPlay = makeSwitch("swAutoPlay", tr("AutoPlay"), tr("No AutoPlay"), 59);
  swAutoRunWindows = makeSwitch("swAutoRunWindows", tr("Run with Windows"), tr("Don't run with Windows"), 82);
  swShowTrayIcon = makeSwitch("swShowTrayIcon", tr("Show tray icon"), tr("Hide tray icon"), 105);
  swShowTrayIcon->setChecked(true);  // designed state, set before the handlers are attached
  // toggled also fires when code calls setChecked with a new value, so from here on restoring a
  // switch from the settings runs its handler as a click would.
  connect(swHideOnStart, &QAbstractButton::toggled, this, [this] { swHideOnStartClick(); });
  connect(swShowWidget, &QAbstractButton::toggled, this, [this] { swShowWidgetClick(); });
  connect(swAutoPlay, &QAbstractButton::toggled, this, [this] { swAutoPlayClick(); });
  connect(swAutoRunWindows, &QAbstractButton::toggled, this, [this] { swAutoRunWindowsClick(); });
  connect(swShowTrayIcon, &QAbstractButton::toggled, this, [this] { swShowTrayIconClick(); });

  EsVersionLabel1 = Named(new VersionLabel(tr("Orvanta v."), QString::fromLatin1(build::kVersion), pnlBRight),
                          "EsVersionLabel1");
  EsVersionLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  rightAnchors->Place(EsVersionLabel1, {3, 128, 192, 13}, kBottomAligned);

  EsImage2 = Named(new LogoPicture(pnlBRight), "EsImage2");
  rightAnchors->Place(EsImage2, {0, 142, 198, 95}, kBottomAligned);

  PaintBox1 = Named(new PaintBox(pnlBRight), "PaintBox1");
  // The logo is 96 px wide and centred in 198, so it starts at 51; its grille at 47 puts the box
  // at 51 + 47 = 98. Moving the logo or kLogoGrille means moving this too.
  rightAnchors->Place(PaintBox1, {98, 190, 34, 34}, Qt::BottomEdge);

  scrlVol = Named(new QSlider(Qt::Horizontal, pnlBRight), "scrlVol");
  scrlVol->setRange(0, 10);
  // Set before valueChanged is connected, so the designed full volume doesn't run scrlVolChange.
  scrlVol->setValue(10);
  scrlVol->setPageStep(1);
  scrlVol->setSingleStep(1);
  scrlVol->setTickPosition(QSlider::NoTicks);
  scrlVol->setStyleSheet(QStringLiteral(
      "QSlider::groove:horizontal { height: 3px; background: #1b3a1e; border-radius: 1px; margin: 0px 1px; }"
      "QSlider::sub-page:horizontal { background: #a5d6a7; border-radius: 1px; margin: 0px 1px; }"
      "QSlider::handle:horizontal { width: 10px; margin: -3px 0px; border-radius: 2px;"
      " background: #e8f5e9; border: 1px solid #1b5e20; }"
      // The focus shows on the thumb: the slider is too thin for a frame.
      "QSlider::handle:horizontal:focus { background: #ffffff; border: 1px solid #66bb6a; }"));
  // Fits the groove drawn in the logo, which starts at 51 + 8 = 59 and is 80 wide. The slider is
  // 76 wide, so a little of the groove shows at both ends.
  rightAnchors->Place(scrlVol, {60, 226, 76, 9}, Qt::BottomEdge);
  scrlVol->installEventFilter(this);
  connect(scrlVol, &QSlider::valueChanged, this, [this] { scrlVolChange(); });
  // sliderMoved comes only while the user drags the thumb, so keys and code change the volume
  // without a tooltip.
  connect(scrlVol, &QSlider::sliderMoved, this, [this] { ShowVolumeToolTip(); });

  EsLinkLabel1 = Named(new LinkLabel(tr("Visit our homepage!"), QUrl(QString::fromLatin1(build::kHomepage)),
                                     kLinkColour, pnlBRight),
                       "EsLinkLabel1");
  EsLinkLabel1->setFont(WindowFont(true));
  EsLinkLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  rightAnchors->Place(EsLinkLabel1, {0, 237, 198, 13}, kBottomAligned);

  // The spectrum box and the slider lie over the logo.
  PaintBox1->raise();
  scrlVol->raise();

  // Each call puts its second control right after its first, so the pairs form a chain and must
  // stay in this order. A new control goes in by splitting a pair: A to new, then new to B.
  setTabOrder(cmdPlay, cmdPause);
  setTabOrder(cmdPause, cmdStop);
  setTabOrder(cmdStop, cmdHideToSysTray);
  setTabOrder(cmdHideToSysTray, cmdWidget);
  setTabOrder(cmdWidget, cmdAbout);
  setTabOrder(cmdAbout, cmdAddToPlalist);
  setTabOrder(cmdAddToPlalist, lstPlaylist);
  setTabOrder(lstPlaylist, swHideOnStart);
  setTabOrder(swHideOnStart, swAutoPlay);
  setTabOrder(swAutoPlay, scrlVol);
  setTabOrder(scrlVol, swShowWidget);
  setTabOrder(swShowWidget, swAutoRunWindows);
  setTabOrder(swAutoRunWindows, swShowTrayIcon);
  DescribeControls();

  tmrMeta = Named(new QTimer(this), "tmrMeta");
  tmrMeta->setInterval(kMetaIntervalMs);
  // Both checks share one tick: the stream's end is looked for after the metadata step, at most
  // about 1.5 seconds late.
  connect(tmrMeta, &QTimer::timeout, this, [this] {
    tmrMetaTimer();
    CheckStreamEnded();
  });
  // Only this timer starts here; tmrSpectum is prepared below but left stopped.
  tmrMeta->start();
  tmrSpectum = Named(new QTimer(this), "tmrSpectum");
  tmrSpectum->setInterval(kSpectrumIntervalMs);
  connect(tmrSpectum, &QTimer::timeout, this, [this] { tmrSpectumTimer(); });
}

// ---- screen reader and keyboard ----

void TfrmMain::DescribeControls() {
  SetAccessibleText(lblInfo, lblInfo->text(), tr("The title now playing; click to copy it"));
  SetAccessibleText(lblGenre, {}, tr("The station's genre; click to copy it"));
  SetAccessibleText(lblStreamUrl, {}, tr("The station's homepage; click to open it"));
  SetAccessibleText(lblRec, tr("Recording"));
  SetAccessibleText(cmdAbout, tr("About"), tr("About this software..."));
  SetAccessibleText(cmdWidget, {}, tr("Hide to tray and show widget"));
  SetAccessibleText(cmdAddToPlalist, {}, tr("Add online radio station to playlist..."));
  SetAccessibleText(cmdHideToSysTray, {}, tr("Hide the window; the tray icon brings it back"));
  SetAccessibleText(lstPlaylist, tr("Stations"), tr("Enter plays the selected station, Delete removes it"));
  SetAccessibleText(scrlVol, tr("Volume"));
  SetAccessibleText(PaintBox1, tr("Spectrum"), tr("Moving bars of the sound's frequencies"));
  SetAccessibleText(EsImage2, tr("Orvanta logo"));
  SetAccessibleText(EsVersionLabel1, {}, tr("Click to copy the version"));
  SetAccessibleText(EsLinkLabel1, {}, tr("Opens the maker's homepage"));
  ProgressBar1->setAccessibleName(tr("Buffer"));
  // Gives the bar a description from the start, before any playback change.
  ShowBufferState();

  // Keys for the buttons: a mnemonic would underline a letter of the caption (and setText,
  // which Pause's caption goes through, would drop a shortcut set on the button itself).
  const std::pair<QPushButton*, QKeySequence> keys[] = {{cmdPlay, QKeySequence(Qt::ALT | Qt::Key_P)},
                                                        {cmdPause, QKeySequence(Qt::ALT | Qt::Key_U)},
                                                        {cmdStop, QKeySequence(Qt::ALT | Qt::Key_S)},
                                                        {cmdAddToPlalist, QKeySequence(Qt::ALT | Qt::Key_A)},
                                                        {cmdWidget, QKeySequence(Qt::ALT | Qt::Key_W)},
                                                        {cmdHideToSysTray, QKeySequence(Qt::ALT | Qt::Key_H)},
                                                        {cmdAbout, QKeySequence(Qt::Key_F1)}};
  for (const auto& [button, key] : keys) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(QStringLiteral("shortcut") + button->objectName());
    // The key plays the button's own click, so it looks pressed and runs the same handler as the
    // mouse. With the button as context, the connection ends when the button is deleted.
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->animateClick();
    });
    ClickOnEnter(button);
  }
  for (ToggleSwitch* sw : {swHideOnStart, swShowWidget, swAutoPlay, swAutoRunWindows, swShowTrayIcon}) {
    // The name is the "on" caption in both positions, so it says what the switch controls and
    // doesn't change when it is flipped.
    SetAccessibleText(sw, sw->onText());
  }
  // Shift+F10 opens the context menu of the focused control as the Menu key does: the tray
  // menu's items everywhere but on the station list, which has its own menu.
  auto* contextKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  contextKey->setObjectName(QStringLiteral("shortcutContextMenu"));
  connect(contextKey, &QShortcut::activated, this, [this] {
    // With nothing focused the central widget receives the event, which then travels up to the
    // window's contextMenuEvent.
    QWidget* target = focusWidget() != nullptr ? focusWidget() : centralWidget();
    const QPoint centre = target->rect().center();
    // Marked as coming from the keyboard, which makes contextMenuEvent select the first item.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, target->mapToGlobal(centre));
    QCoreApplication::sendEvent(target, &event);
  });
}

void TfrmMain::ShowBufferState() {
  // The bar's colour is not the only cue: its description says what the bar means now.
  QString state;
  // There is no default branch: a new playback state without a case here would leave the
  // description empty.
  switch (playback.state()) {
    case PlaybackController::State::Stopped:
      state = tr("Stopped");
      break;
    case PlaybackController::State::Connecting:
      state = tr("Connecting…");
      break;
    case PlaybackController::State::Buffering:
      state = tr("Buffering");
      break;
    case PlaybackController::State::Playing:
      state = tr("Playing");
      break;
    case PlaybackController::State::Paused:
      state = tr("Paused");
      break;
  }
  // Only a change: each call sends an event to every accessibility client listening.
  if (ProgressBar1->accessibleDescription() != state) ProgressBar1->setAccessibleDescription(state);
}

// ---- the window's own handlers ----

void TfrmMain::lblInfoClick(QObject* Sender) {
  // The cast gives null for a sender that is not a label, and the click then does nothing.
  const auto* label = qobject_cast<const QLabel*>(Sender);
  if (label == nullptr) return;
  // Our own label carries "Now playing: " (13 characters in English) in front; the widget's does not.
  const qsizetype leadIn = TranslateCoreText(QStringLiteral("Now playing: ")).size();
  const QString text =
      label->objectName() == QLatin1String("lblInfoW") ? label->text() : label->text().mid(leadIn);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void TfrmMain::lblStreamUrlClick() {
  // Behind "Click to visit" (14 characters in English).
  QString address = lblStreamUrl->toolTip().mid(tr("Click to visit").size());
  // Cuts spaces and control characters (code 32 and below) from both ends, line breaks included.
  // If the tooltip holds nothing but the lead-in, last is 0, both loops are skipped and the
  // address is empty.
  qsizetype first = 0;
  qsizetype last = address.size();
  while (first < last && address[first].unicode() <= 32) ++first;
  while (last > first && address[last - 1].unicode() <= 32) --last;
  address = address.mid(first, last - first);
  // The address comes from the station's headers: only web pages are opened.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // An empty address has no host, so a click before a station has sent one ends here. Other
  // schemes, such as file or ftp, are dropped without a message.
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return;
  }
  ShellOpen(url);
}

void TfrmMain::cmdHideToSysTrayClick() {
  hide();
}

// Goes through the menu action when there is one, so button and menu share one path; otherwise the
// handler is called directly. The window is hidden afterwards.
void TfrmMain::cmdWidgetClick() {
  if (popWidget != nullptr) {
    popWidget->trigger();
  } else {
    popWidgetClick();
  }
  hide();
}

void TfrmMain::swHideOnStartClick() {
  // An exception must not leave a handler called by a signal, since Qt doesn't support that. A
  // failed write is therefore dropped here and in the other switch handlers.
  try {
    Settings().WriteBool("Orvanta", "HideOnStart", swHideOnStart->isChecked());
  } catch (...) {
  }
}

void TfrmMain::swShowWidgetClick() {
  try {
    Settings().WriteBool("Orvanta", "DesktopWidget", swShowWidget->isChecked());
  } catch (...) {
  }
  // Switching off only stores the choice; switching on also goes on to the widget's menu action.
  if (!swShowWidget->isChecked()) return;
  if (popWidget != nullptr) {
    popWidget->trigger();
  } else {
    popWidgetClick();
  }
}

void TfrmMain::swAutoPlayClick() {
  try {
    Settings().WriteBool("Orvanta", "AutoPlay", swAutoPlay->isChecked());
  } catch (...) {
  }
}

void TfrmMain::swShowTrayIconClick() {
  try {
    Settings().WriteBool("Orvanta", "ShowTrayIcon", swShowTrayIcon->isChecked());
  } catch (...) {
  }
  // Outside the try block, so the icon follows the switch even when the setting could not be
  // written.
  if (TrayIcon1 != nullptr) TrayIcon1->setVisible(swShowTrayIcon->isChecked());
}

// ---- window events ----

void TfrmMain::closeEvent(QCloseEvent* event) {
  // FormCloseQuery decides: ignoring the event keeps the window open.
  if (FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Runs each time the window is shown, also after it was hidden to the tray, so FormShow has to
// cope with repeated calls.
void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event) {
  if (popTray != nullptr) {
    popTray->popup(event->globalPos());
    // From the keyboard the first item is selected, so the arrows start there.
    if (event->reason() == QContextMenuEvent::Keyboard && !popTray->actions().isEmpty()) {
      popTray->setActiveAction(popTray->actions().constFirst());
    }
  }
  // Accepted even without a menu, so the event stops at this window.
  event->accept();
}

// Serves two watched controls. A key that lstPlaylistKeyDown reports as handled is swallowed here;
// other keys go on to the list, so arrows and letters work as usual.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstPlaylist && event->type() == QEvent::KeyPress &&
      lstPlaylistKeyDown(static_cast<QKeyEvent*>(event)->key())) {
    return true;
  }
  if (watched == scrlVol && event->type() == QEvent::Paint && !paintingVolume_) {
    // Let the slider paint itself first, then draw the frame over its edge.
    paintingVolume_ = true;
    // Sending the event again leads back into this filter. paintingVolume_ is true by then, so the
    // inner pass falls through and the slider paints; without the flag this would recurse without
    // end.
    QCoreApplication::sendEvent(scrlVol, event);
    paintingVolume_ = false;
    PaintVolumeFrame();
    // The slider has already painted in the inner pass, so the outer event is held back; otherwise
    // it would paint again over the frame.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Only for use from the paint branch of eventFilter, as Qt lets a widget be painted only during
// its paint event.
void TfrmMain::PaintVolumeFrame() {
  try {
    QPainter painter(scrlVol);
    if (!painter.isActive()) throw std::runtime_error("cannot paint the volume slider");
    // A line is centred on its path, so the rectangle moves in by half the width: 76 by 9 becomes
    // 75 by 8, starting at 0.5, and the line covers exactly the outermost pixels. The division by
    // 2.0 matters, as 1 / 2 in integers is 0.
    const int border = 1;  // one system border wide
    painter.setPen(QPen(scrlVol->palette().color(QPalette::Button), border, Qt::SolidLine, Qt::SquareCap,
                        Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(scrlVol->rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0));
  } catch (...) {
    ReportAudioError(tr("Trying to hack windows paint fader control!"));
  }
}

// The two 10s are the thumb's width and have to follow the handle width in scrlVol's style sheet.
// Halfway at position 5 the thumb starts at 33 of the 66 px it can travel, its right side is at
// 43, and the tooltip opens at 47.
void TfrmMain::ShowVolumeToolTip() {
  // The position, next to the thumb on its right, while it is dragged.
  const int thumbRight = QStyle::sliderPositionFromValue(scrlVol->minimum(), scrlVol->maximum(),
                                                         scrlVol->sliderPosition(), scrlVol->width() - 10) +
                         10;
  QToolTip::showText(scrlVol->mapToGlobal(QPoint(thumbRight + 4, 0)),
                     QString::number(scrlVol->sliderPosition()), scrlVol);
}

// ---- error reporting ----

void ReportAudioError(const QString& text) noexcept {
  // Stays "unknown" when there is no window, and so no engine to ask. The code is read before
  // anything else is done, because later BASS calls replace it.
  int code = BASS_ERROR_UNKNOWN;
  try {
    if (frmMain != nullptr) code = frmMain->engine().BASS_ErrorGetCode();
  } catch (...) {
  }
  ReportAudioError(text, code, QString());
}

// Called from catch blocks and declared noexcept, so an exception leaving it would end the
// program. If the message can't be built or shown, it is lost without a trace.
void ReportAudioError(const QString& text, int code, const QString& details) noexcept {
  try {
    // Text and code are joined first and the result is translated as a whole, so the translation
    // has to recognise the composed message and not just the text passed in.
    const std::u16string message = ComposeAudioErrorText(text.toStdU16String(), code);
    ShowNotice({frmMain,
                {},
                true,
                TranslateCoreText(QString::fromStdU16String(message)),
                NoticeIcon::None,
                TranslateCoreText(details)});
  } catch (...) {
  }
}

}  // namespace orvanta
