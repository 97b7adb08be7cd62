/*
 * Turns what is typed into four fields into directory searches, lists the pages that come back,
 * and hands a chosen result to the main window to play or store. Typing restarts a timer, the
 * timer or Enter runs Search, and the client answers later by signal with a page, a failure or a
 * logo. Between searches results_ only grows, and each table row carries its index into it, so
 * sorting can move rows freely. nextOffset_ and the client's searching state decide whether More
 * is offered.
 */
#include "ui/find_stations/find_stations_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <exception>

#include "ui/widgets/accessibility.h"
#include "settings/settings_file.h"
#include "settings/station_list.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/look/style.h"

namespace orvanta {
namespace {

constexpr const char* kGroup = "FindStations";
constexpr int kDefaultWidth = 760;
constexpr int kDefaultHeight = 440;
constexpr int kIndexRole = Qt::UserRole + 1;  // the result's index in results_

// An item that sorts by a number, shown as text.
class NumberSortItem : public QTableWidgetItem {
 public:
  NumberSortItem(qint64 value, const QString& text) : QTableWidgetItem(text), value_(value) {}
  // The table sorts through this operator. As text "128" would come before "64"; as numbers 64 <
  // 128. The other item is read through data(), so no cast is needed, and one without a number
  // counts as 0.
  bool operator<(const QTableWidgetItem& other) const override {
    return value_ < other.data(Qt::UserRole).toLongLong();
  }
  // Gives the number out under UserRole, where operator< looks for it. The shown text stays
  // separate, so a blank cell still has a value to sort by.
  QVariant data(int role) const override {
    if (role == Qt::UserRole) return QVariant::fromValue(value_);
    return QTableWidgetItem::data(role);
  }

 private:
  qint64 value_;
};

// Returns the same pointer so that it can wrap a new item on its way into setItem, which then
// takes ownership.
QTableWidgetItem* ReadOnly(QTableWidgetItem* item) {
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

// English source texts; shown through tr().
const QString FindStationsWindow::kNoStationsFound =
    QStringLiteral(QT_TRANSLATE_NOOP("orvanta::FindStationsWindow", "No stations found"));
const QString FindStationsWindow::kInListMark =
    QStringLiteral(QT_TRANSLATE_NOOP("orvanta::FindStationsWindow", "✓ in list"));

namespace {
// Looks the mark up at each call, so it follows the translation installed at that moment. tr()
// wants a char pointer, and the temporary UTF-8 bytes live until the call has returned.
QString InListMark() {
  return FindStationsWindow::tr(FindStationsWindow::kInListMark.toUtf8().constData());
}
}  // namespace

// The main window is the parent and so owns this one, while Qt::Window still makes it a top-level
// window of its own.
FindStationsWindow::FindStationsWindow(TfrmMain& main)
    : QWidget(&main, Qt::Window), main_(main), client_(this) {
  setObjectName(QStringLiteral("frmFindStations"));
  setWindowTitle(tr("Find stations"));
  setFont(WindowFont());
  // Closing only hides the window: the typed text, the results and the loaded logos are there when
  // it is shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto makeField = [this](const char* name, const QString& placeholder, int maxWidth) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    if (maxWidth > 0) field->setMaximumWidth(maxWidth);
    // textEdited reports the user's edits but not setText(), so filling a field from code starts
    // no search.
    connect(field, &QLineEdit::textEdited, this, [this] { typingChanged(); });
    connect(field, &QLineEdit::returnPressed, this, [this] { Search(); });
    return field;
  };
  txtName = makeField("txtName", tr("Station name"), 0);
  txtTag = makeField("txtTag", tr("Tag (e.g. jazz)"), 140);
  txtCountry = makeField("txtCountry", tr("Country code"), 100);
  txtCountry->setMaxLength(2);
  txtLanguage = makeField("txtLanguage", tr("Language"), 120);
  cmdSearch = new QPushButton(tr("Search"), this);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  connect(cmdSearch, &QPushButton::clicked, this, [this] { Search(); });

  auto* fields = new QHBoxLayout;
  fields->addWidget(txtName, 1);
  fields->addWidget(txtTag);
  fields->addWidget(txtCountry);
  fields->addWidget(txtLanguage);
  fields->addWidget(cmdSearch);

  tblResults = new QTableWidget(0, ColumnCount, this);
  tblResults->setObjectName(QStringLiteral("tblResults"));
  tblResults->setHorizontalHeaderLabels(
      {tr("Name"), tr("Country"), tr("Codec"), tr("Bitrate"), tr("Tags"), tr("Popularity"), QString()});
  tblResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblResults->setSelectionMode(QAbstractItemView::SingleSelection);
  tblResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblResults->verticalHeader()->hide();
  tblResults->verticalHeader()->setDefaultSectionSize(22);
  tblResults->setIconSize(QSize(16, 16));
  tblResults->setWordWrap(false);
  QHeaderView* header = tblResults->horizontalHeader();
  header->setSectionResizeMode(ColName, QHeaderView::Stretch);
  header->setSectionResizeMode(ColTags, QHeaderView::Interactive);
  tblResults->setColumnWidth(ColCountry, 110);
  tblResults->setColumnWidth(ColCodec, 60);
  tblResults->setColumnWidth(ColBitrate, 60);
  tblResults->setColumnWidth(ColTags, 160);
  tblResults->setColumnWidth(ColPopularity, 76);
  tblResults->setColumnWidth(ColInList, 64);
  // From here on the table re-sorts itself when a cell of the sort column changes, which is why
  // showPage turns sorting off while it fills rows.
  tblResults->setSortingEnabled(true);
  tblResults->sortByColumn(ColPopularity, Qt::DescendingOrder);
  // The row passed in is not needed: a double click has already selected it, and Listen works on
  // the selection.
  connect(tblResults, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Listen(); });
  connect(tblResults, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
  // Scrolling brings other rows into view, and logos are requested just for rows that can be seen.
  connect(tblResults->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { requestVisibleLogos(); });

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  cmdMore = new QPushButton(tr("More"), this);
  cmdMore->setObjectName(QStringLiteral("cmdMore"));
  cmdListen = new QPushButton(tr("Listen"), this);
  cmdListen->setObjectName(QStringLiteral("cmdListen"));
  cmdAdd = new QPushButton(tr("Add station"), this);
  cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
  connect(cmdMore, &QPushButton::clicked, this, [this] { More(); });
  connect(cmdListen, &QPushButton::clicked, this, [this] { Listen(); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { AddSelected(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(cmdMore);
  buttons->addWidget(cmdListen);
  buttons->addWidget(cmdAdd);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(fields);
  layout->addWidget(tblResults, 1);
  layout->addLayout(buttons);

  // The keyboard: Tab goes as the fields and buttons are laid out, Esc closes, Enter on a
  // result listens, Ctrl+Enter adds it, Ctrl+F goes back to the name with its text selected.
  QWidget::setTabOrder(txtName, txtTag);
  QWidget::setTabOrder(txtTag, txtCountry);
  QWidget::setTabOrder(txtCountry, txtLanguage);
  QWidget::setTabOrder(txtLanguage, cmdSearch);
  QWidget::setTabOrder(cmdSearch, tblResults);
  QWidget::setTabOrder(tblResults, cmdMore);
  QWidget::setTabOrder(cmdMore, cmdListen);
  QWidget::setTabOrder(cmdListen, cmdAdd);
  // The filter sees the table's key presses before the table does, so Enter can mean "listen"
  // here.
  tblResults->installEventFilter(this);
  auto shortcut = [this](const QKeySequence& keys, const char* name, auto handler) {
    auto* s = new QShortcut(keys, this);
    s->setObjectName(QLatin1String(name));
    // The keys work wherever the focus is in this window, but not while another window is active.
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, handler);
  };
  shortcut(QKeySequence(Qt::Key_Escape), "shortcutClose", [this] { close(); });
  // A placeholder is no label, so its text is also given to assistive tools as the field's name.
  for (QLineEdit* field : {txtName, txtTag, txtCountry, txtLanguage}) {
    SetAccessibleText(field, field->placeholderText());
    NameInnerButtons(field, tr("Clear"));
  }
  NameInnerButtons(tblResults, tr("Select all"));
  SetAccessibleText(tblResults, tr("Stations found"),
                    tr("Enter listens to the selected station, Ctrl+Enter adds it to your list"));
  SetAccessibleText(lblStatus, tr("Search status"));
  for (QPushButton* button : {cmdSearch, cmdMore, cmdListen, cmdAdd}) ClickOnEnter(button);
  shortcut(QKeySequence::Find, "shortcutFind", [this] { FocusSearchField(); });
  // Return on the main keyboard and Enter on the keypad are different keys to Qt, so each needs
  // its own shortcut.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    shortcut(QKeySequence(Qt::CTRL | key), key == Qt::Key_Return ? "shortcutAdd" : "shortcutAddEnter", [this] {
      if (SelectedRow() >= 0) AddSelected();
    });
  }

  typingTimer_ = new QTimer(this);
  // Single shot: one pause in typing gives one search, and the timer then rests until the next
  // edit.
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingPauseMs);
  connect(typingTimer_, &QTimer::timeout, this, [this] { Search(); });

  connect(&client_, &DirectoryClient::pageReady, this, [this](const DirectoryPage& page) { showPage(page); });
  connect(&client_, &DirectoryClient::searchFailed, this, [this](const QString& m) { showFailure(m); });
  connect(&client_, &DirectoryClient::logoReady, this,
          [this](const QString& url, const QImage& logo) { logoArrived(url, logo); });

  // The fixed server: the environment first (tests), then the settings file.
  QString fixed = qEnvironmentVariable("ORVANTA_DIRECTORY_URL");
  // The settings file is asked only when the environment gives nothing. If reading it throws, the
  // address stays empty and no fixed server is set.
  if (fixed.isEmpty()) {
    try {
      fixed = QString::fromStdString(main_.Settings().ReadString("Orvanta", "DirectoryUrl", "")).trimmed();
    } catch (...) {
    }
  }
  const QUrl fixedUrl(fixed);
  // Only http and https are accepted. Any other scheme, or an address that does not parse, is
  // ignored and the client keeps its own choice of server.
  const QString scheme = fixedUrl.scheme().toLower();
  if (!fixed.isEmpty() && fixedUrl.isValid() &&
      (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
    client_.setFixedServer(fixedUrl);

  // Exit and the end of the session leave the window open: keep its place then too (not
  // later, while the main window is being taken apart).
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    // A window that is hidden at this point was stored by closeEvent when it was closed.
    if (isVisible()) storeGeometry();
  });

  // The default size comes first, so it remains when the settings hold no usable size.
  resize(kDefaultWidth, kDefaultHeight);
  restoreGeometryFromSettings();
  setStatus(tr("Type a station name, a tag, a country code or a language."));
  updateButtons();
}

FindStationsWindow::~FindStationsWindow() = default;

void FindStationsWindow::FocusSearchField() {
  txtName->setFocus(Qt::ShortcutFocusReason);
  txtName->selectAll();  // typing replaces the old search instead of adding to it
}

// Enter on the table listens when a row is selected, and returning true keeps the key from the
// table. With Ctrl held the key is left to the add shortcuts, and without a selection the table
// handles it as usual.
bool FindStationsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tblResults && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ControlModifier) && SelectedRow() >= 0) {
      Listen();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- searching ----

void FindStationsWindow::typingChanged() {
  // What is in flight belongs to the old text.
  client_.cancel();
  // Starting a running timer restarts it. With keys at 0 ms and 300 ms, the one search starts at
  // 700 ms.
  typingTimer_->start();
}

void FindStationsWindow::Search() {
  // Enter or the button may come before the pause is over; without this the timer would run the
  // same search a second time.
  typingTimer_->stop();
  // The query is kept because More has to ask for the next page of this search, even if the fields
  // have been edited since.
  query_ = {txtName->text().trimmed(), txtTag->text().trimmed(), txtCountry->text().trimmed().toUpper(),
            txtLanguage->text().trimmed()};
  // Zero means "no further page known", so More stays disabled until showPage learns otherwise.
  nextOffset_ = 0;
  // The results go before the rows that point into them. Should anything ask for a row in between,
  // StationAt finds its index out of range and returns null.
  results_.clear();
  tblResults->setRowCount(0);
  // Logos still loading were for the rows just removed. Those already in logos_ are kept and used
  // again.
  client_.cancelLogos();
  setStatus(tr("Searching..."));
  client_.search(query_, 0);
  updateButtons();
}

void FindStationsWindow::More() {
  // Does nothing while a search is running, which would otherwise be asked for twice, or when the
  // last page has been reached.
  if (client_.searching() || nextOffset_ <= 0) return;
  setStatus(tr("Loading more..."));
  client_.search(query_, nextOffset_);
  updateButtons();
}

void FindStationsWindow::showPage(const DirectoryPage& page) {
  const QSet<QString> listed = listedUrls();
  // With sorting on, filling the sort column could move the new row at once, and the following
  // setItem calls would write into another station's row.
  tblResults->setSortingEnabled(false);
  for (const DirectoryStation& s : page.stations) {
    // The index is the station's place in results_, not its row. With 30 results held, the next
    // station gets 30 and keeps it wherever sorting puts the row.
    const int index = static_cast<int>(results_.size());
    results_ << s;
    const int row = tblResults->rowCount();
    tblResults->insertRow(row);
    auto* name = ReadOnly(new QTableWidgetItem(s.name));
    name->setData(kIndexRole, index);
    name->setToolTip(s.url);
    // A logo loaded earlier is shown straight away; the others are requested at the end, once the
    // rows are in their sorted places.
    if (const auto logo = logos_.constFind(s.favicon); logo != logos_.constEnd()) name->setIcon(*logo);
    tblResults->setItem(row, ColName, name);
    tblResults->setItem(row, ColCountry,
                        ReadOnly(new QTableWidgetItem(s.country.isEmpty() ? s.countryCode : s.country)));
    tblResults->setItem(row, ColCodec, ReadOnly(new QTableWidgetItem(s.codec)));
    // An unknown bitrate (0 or less) shows as blank instead of "0" but still sorts by its number,
    // below the known ones.
    tblResults->setItem(
        row, ColBitrate,
        ReadOnly(new NumberSortItem(s.bitrate, s.bitrate > 0 ? QString::number(s.bitrate) : QString())));
    tblResults->setItem(row, ColTags, ReadOnly(new QTableWidgetItem(s.tags)));
    tblResults->setItem(row, ColPopularity,
                        ReadOnly(new NumberSortItem(s.clickCount, QString::number(s.clickCount))));
    tblResults->setItem(row, ColInList,
                        ReadOnly(new QTableWidgetItem(listed.contains(s.url) ? InListMark() : QString())));
  }
  tblResults->setSortingEnabled(true);  // sorts the new rows in
  // The next page starts a full page size further on, not after the number of stations received,
  // because a page can hold fewer when entries were skipped. Zero marks the last page.
  nextOffset_ = page.more ? page.offset + DirectoryClient::kPageSize : 0;

  QString status;
  if (results_.isEmpty()) {
    status = tr(kNoStationsFound.toUtf8().constData());
  } else {
    // The station count covers all pages loaded so far, while the skipped count below is for this
    // page alone.
    status = tr("%n stations", nullptr, static_cast<int>(results_.size()));
  }
  if (page.skipped > 0)
    status += tr("; %n entries without a name or an http(s) address were skipped", nullptr, page.skipped);
  setStatus(status);
  updateButtons();
  // Has to come after sorting is back on, since sorting decides which rows are in view.
  requestVisibleLogos();
}

// The rows and nextOffset_ are left as they are, so after a failed More the results stay usable
// and More can be pressed again.
void FindStationsWindow::showFailure(const QString& message) {
  setStatus(TranslateCoreSentence(message));
  updateButtons();
}

void FindStationsWindow::setStatus(const QString& text) {
  lblStatus->setText(text);
}

// More needs both a known next page and no search in progress. Listen and Add depend on the
// selection alone.
void FindStationsWindow::updateButtons() {
  const bool selected = SelectedRow() >= 0;
  cmdListen->setEnabled(selected);
  cmdAdd->setEnabled(selected);
  cmdMore->setEnabled(nextOffset_ > 0 && !client_.searching());
}

// ---- the results ----

const DirectoryStation* FindStationsWindow::StationAt(int row) const {
  // The name cell carries the index, so the way from a row to its station goes through that cell.
  // A row out of range, -1 included, gives null.
  const QTableWidgetItem* item =
      row >= 0 && row < tblResults->rowCount() ? tblResults->item(row, ColName) : nullptr;
  if (item == nullptr) return nullptr;
  const int index = item->data(kIndexRole).toInt();
  // The pointer leads into results_ and holds only until that list changes. Callers that go on to
  // other work copy the station first.
  return index >= 0 && index < results_.size() ? &results_.at(index) : nullptr;
}

// A selected row yields one item for each of its cells, all with the same row number, so the first
// is enough. Returns -1 when nothing is selected.
int FindStationsWindow::SelectedRow() const {
  const QList<QTableWidgetItem*> items = tblResults->selectedItems();
  return items.isEmpty() ? -1 : items.first()->row();
}

void FindStationsWindow::Listen() {
  const DirectoryStation* s = StationAt(SelectedRow());
  if (s == nullptr) return;
  const DirectoryStation station = *s;  // the buffering wait may change the table
  client_.reportClick(station.uuid);
  // click() runs the Play handlers before it returns, so the address has to be in place first.
  main_.StationUrl = station.url;
  main_.cmdPlay->click();
}

// Treats the result as a playlist with one station and plans it like an import, so the same rules
// for duplicates and refusals hold in both places. The table is left alone unless the station was
// added.
bool FindStationsWindow::AddSelected() {
  const DirectoryStation* s = StationAt(SelectedRow());
  if (s == nullptr) return false;
  // Copied because a notice or the main window's reaction may run events that replace results_.
  const DirectoryStation station = *s;
  directory::ParsedPlaylist parsed;
  parsed.stations.push_back({station.name.toStdString(), station.url.toStdString()});
  StationList& stations = main_.Stations();
  const directory::ImportPlan plan = stations.PlanImport(parsed);
  if (plan.alreadyThere > 0) {
    setStatus(tr("\"%1\" is already in your station list.").arg(station.name));
    return false;
  }
  // Neither already listed nor planned for adding: the plan has refused the station.
  if (plan.toAdd.empty()) {
    setStatus(
        tr("\"%1\" can't be stored: its address can't be kept in the settings file.").arg(station.name));
    return false;
  }
  try {
    // The plan can accept a station that the list then refuses, so the outcome of Add is checked
    // as well.
    if (stations.Add(plan.toAdd.front()) != StationList::Refusal::None) {
      setStatus(
          tr("\"%1\" can't be stored: its address can't be kept in the settings file.").arg(station.name));
      return false;
    }
    // Relies on Add appending: with 12 stations after it, the new one is at index 11.
    main_.SetItemIndex(static_cast<int>(stations.Count()) - 1);
  } catch (const std::exception& e) {
    // An exception is an error of another kind than a refusal, so it gets a box of its own instead
    // of the status line.
    ShowNotice({this, ApplicationTitle(), false, TranslateCoreSentence(QString::fromUtf8(e.what())),
                NoticeIcon::Error});
    return false;
  }
  // Reached only once the station has been stored; a refused or already listed one is not reported
  // to the directory.
  client_.reportClick(station.uuid);
  // Uses the name from the plan, which is the one handed to Add.
  setStatus(tr("Added \"%1\" to your station list.").arg(QString::fromStdString(plan.toAdd.front().name)));
  markListedStations();
  return true;
}

// Collected into a set so that each row's check is one lookup instead of a walk through the list.
// Entries without an address are left out.
QSet<QString> FindStationsWindow::listedUrls() const {
  QSet<QString> urls;
  for (const directory::StationEntry& s : main_.Stations().Known()) {
    if (!s.url.empty()) urls.insert(QString::fromStdString(s.url));
  }
  return urls;
}

// Gathers the addresses once, then goes through all rows, because several results can share the
// address just added.
void FindStationsWindow::markListedStations() {
  const QSet<QString> listed = listedUrls();
  for (int row = 0; row < tblResults->rowCount(); ++row) {
    const DirectoryStation* s = StationAt(row);
    if (s != nullptr && tblResults->item(row, ColInList) != nullptr)
      tblResults->item(row, ColInList)->setText(listed.contains(s->url) ? InListMark() : QString());
  }
}

// ---- logos, loaded for the rows in view ----

void FindStationsWindow::requestVisibleLogos() {
  // While the window is hidden nobody sees the logos, so none are requested.
  if (!isVisible()) return;
  const QRect view = tblResults->viewport()->rect();
  for (int row = 0; row < tblResults->rowCount(); ++row) {
    const DirectoryStation* s = StationAt(row);
    if (s == nullptr || s->favicon.isEmpty() || logos_.contains(s->favicon)) continue;
    // Both rectangles are in viewport coordinates. In an unscrolled viewport 440 pixels high with
    // rows of 22, rows 0 to 19 intersect it; row 20 starts at 440, just outside.
    const QRect cell = tblResults->visualItemRect(tblResults->item(row, ColName));
    if (cell.intersects(view)) client_.fetchLogo(s->favicon);
  }
}

void FindStationsWindow::logoArrived(const QString& url, const QImage& logo) {
  const QIcon icon(QPixmap::fromImage(logo));
  // Remembered before the rows are updated, so that later pages with the same logo address need no
  // new request.
  logos_.insert(url, icon);
  // Goes through every row, as stations of one broadcaster may share a logo. If a new search has
  // removed the rows, the logo is just kept.
  for (int row = 0; row < tblResults->rowCount(); ++row) {
    const DirectoryStation* s = StationAt(row);
    if (s != nullptr && s->favicon == url) tblResults->item(row, ColName)->setIcon(icon);
  }
}

// ---- the window ----

void FindStationsWindow::closeEvent(QCloseEvent* event) {
  // A pause still running would otherwise start a search after the window has closed.
  typingTimer_->stop();
  client_.cancel();
  client_.cancelLogos();
  // The size and place are read while the window is still shown.
  storeGeometry();
  QWidget::closeEvent(event);
}

void FindStationsWindow::restoreGeometryFromSettings() {
  try {
    const SettingsFile& settings = main_.Settings();
    const int width = settings.ReadInteger(kGroup, "Width", 0);
    const int height = settings.ReadInteger(kGroup, "Height", 0);
    // Both values have to be plausible or neither is used: 190 by 400 is ignored as a whole. The 0
    // given for a missing key fails the test too.
    if (width >= 200 && height >= 150 && width <= 20000 && height <= 20000) resize(width, height);
    // INT_MIN stands for "not stored", since 0 and negative positions are real places on a desktop
    // with several screens. The point tested lies slightly inside the corner: 100, 50 is tested at
    // 140, 60.
    const int left = settings.ReadInteger(kGroup, "Left", INT_MIN);
    const int top = settings.ReadInteger(kGroup, "Top", INT_MIN);
    // A place on no screen (a monitor since removed) is forgotten.
    if (left != INT_MIN && top != INT_MIN &&
        QGuiApplication::screenAt(QPoint(left + 40, top + 10)) != nullptr)
      move(left, top);
  } catch (...) {
  }
}

// x() and y() include the window frame, width() and height() do not; move() and resize() measure
// the same way, so the window does not drift from run to run. A failed write is ignored, as it
// must not stop the window from closing.
void FindStationsWindow::storeGeometry() {
  try {
    SettingsFile& settings = main_.Settings();
    settings.WriteInteger(kGroup, "Left", x());
    settings.WriteInteger(kGroup, "Top", y());
    settings.WriteInteger(kGroup, "Width", width());
    settings.WriteInteger(kGroup, "Height", height());
  } catch (...) {
  }
}

}  // namespace orvanta
