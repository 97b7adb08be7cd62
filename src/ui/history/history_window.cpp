/*
 * Shows the played titles in a filtered list and lets the user copy, look up, export or clear
 * them. The filter box and the station list change HistoryFilter, and what the filter lets through
 * is what the list, the count and the export use. Changes in the history arrive through the
 * model's signals, which refill the station list and update the buttons, so Clear need not touch
 * the view itself. A timer refreshes the running playing time while the window is shown. Place and
 * size are read from the settings at the start and stored on closing or when the application
 * quits.
 */
#include "ui/history/history_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <string>
#include <vector>

#include "ui/widgets/accessibility.h"
#include "history/history_csv.h"
#include "settings/settings_file.h"
#include "ui/dialogs/notices.h"
#include "ui/history/history_model.h"
#include "ui/history/title_history.h"
#include "ui/look/style.h"

namespace orvanta {
namespace {

constexpr const char* kGroup = "History";
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 480;
constexpr int kTimingTickMs = 1000;

}  // namespace

HistoryWindow::HistoryWindow(TitleHistory& history, SettingsFile* settings, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), settings_(settings) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(tr("History"));
  setFont(WindowFont());
  // Closing just hides the window, so the next opening finds the same filter and selection.
  setAttribute(Qt::WA_DeleteOnClose, false);
  model_ = new HistoryModel(history_, this);
  filter_ = new HistoryFilter(*model_, this);

  txtFilter = new QLineEdit(this);
  txtFilter->setObjectName(QStringLiteral("txtFilter"));
  txtFilter->setPlaceholderText(tr("Filter by title or station"));
  txtFilter->setClearButtonEnabled(true);
  cboStation = new QComboBox(this);
  cboStation->setObjectName(QStringLiteral("cboStation"));
  cboStation->setMinimumContentsLength(16);
  // The width follows the 16 characters set above, so a long station name can't widen the box and
  // squeeze the filter.
  cboStation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  lstHistory = new QTreeView(this);
  lstHistory->setObjectName(QStringLiteral("lstHistory"));
  lstHistory->setModel(filter_);
  lstHistory->setRootIsDecorated(false);
  lstHistory->setUniformRowHeights(true);  // 20 000 rows lay out at once
  lstHistory->setAllColumnsShowFocus(true);
  lstHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstHistory->header()->setStretchLastSection(false);
  // The title takes the width the other columns leave, which is why the last section's own
  // stretching is turned off above.
  lstHistory->header()->setSectionResizeMode(HistoryModel::Title, QHeaderView::Stretch);
  lstHistory->setColumnWidth(HistoryModel::Started, 150);
  lstHistory->setColumnWidth(HistoryModel::Station, 160);
  lstHistory->setColumnWidth(HistoryModel::Played, 70);

  const auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  cmdCopy = button("cmdCopy", tr("Copy"));
  cmdSearch = button("cmdSearch", tr("Search the web"));
  cmdExport = button("cmdExport", tr("Export as CSV..."));
  cmdClear = button("cmdClear", tr("Clear"));
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));

  auto* top = new QHBoxLayout;
  top->addWidget(txtFilter, 1);
  top->addWidget(cboStation);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblCount, 1);
  bottom->addWidget(cmdCopy);
  bottom->addWidget(cmdSearch);
  bottom->addWidget(cmdExport);
  bottom->addWidget(cmdClear);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lstHistory, 1);
  layout->addLayout(bottom);

  // Ctrl+C copies the title, wherever the focus is in the window but the filter box.
  auto* copy = new QAction(this);
  copy->setObjectName(QStringLiteral("actCopy"));
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut belongs to the list and its children, so Ctrl+C in the filter box still copies
  // the text selected there.
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  lstHistory->addAction(copy);
  connect(copy, &QAction::triggered, this, [this] { CopyClick(); });
  auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  closeKey->setObjectName(QStringLiteral("shortcutClose"));
  connect(closeKey, &QShortcut::activated, this, [this] { close(); });
  SetAccessibleText(txtFilter, txtFilter->placeholderText());
  NameInnerButtons(txtFilter, tr("Clear"));
  SetAccessibleText(cboStation, tr("Station"), tr("Shows the titles of one station only"));
  SetAccessibleText(lstHistory, tr("Titles played"));
  SetAccessibleText(lblCount, tr("Number of titles"));
  for (QPushButton* b : {cmdCopy, cmdSearch, cmdExport, cmdClear}) ClickOnEnter(b);

  connect(txtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_->setText(text);
    updateButtons();
  });
  connect(cboStation, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Item 0 is "All stations" and -1 means no item; both become the empty string, which the
    // filter takes as no station chosen. The test goes by position, so the translated caption is
    // never compared with a station name.
    filter_->setStation(index <= 0 ? QString() : cboStation->itemText(index));
    updateButtons();
  });
  connect(cmdCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { SearchClick(); });
  connect(cmdExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(cmdClear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(model_, &HistoryModel::stationsChanged, this, [this] { fillStations(); });
  // These signals come from the filter, not the model, so the count is updated after the filter
  // has taken in the change.
  connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { updateButtons(); });
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { updateButtons(); });
  connect(filter_, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
  connect(lstHistory->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });

  timing_ = new QTimer(this);
  timing_->setObjectName(QStringLiteral("tmrHistoryTiming"));
  timing_->setInterval(kTimingTickMs);
  connect(timing_, &QTimer::timeout, this, [this] { model_->refreshTiming(); });

  // A replaceable function, so the question can be answered without a message box. When it is
  // empty, ClearClick() clears without asking.
  confirmClear = [](QWidget* owner) {
    return QMessageBox::question(owner, tr("History"), tr("Remove every title from the history?")) ==
           QMessageBox::Yes;
  };

  // Exit and the end of the session leave the window open: keep its place then too.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (isVisible()) storeGeometry();
  });

  // The model sent its first stationsChanged inside its own constructor, before the connection
  // above existed, so the list is filled by hand here.
  fillStations();
  // The default size comes first; a usable stored size then replaces it.
  resize(kDefaultWidth, kDefaultHeight);
  restoreGeometryFromSettings();
  updateButtons();
}

int HistoryWindow::shownCount() const {
  // Rows here and in shownTitle() are those left by the filter, so they can differ from the
  // model's row numbers.
  return filter_->rowCount();
}

QString HistoryWindow::shownTitle(int row) const {
  return filter_->index(row, HistoryModel::Title).data().toString();
}

// Rebuilds the station list and keeps the chosen station if it still exists. After a clear it is
// no longer found, so the choice and the filter both go back to all stations.
void HistoryWindow::fillStations() {
  const QString chosen = cboStation->currentIndex() > 0 ? cboStation->currentText() : QString();
  // Without this, clear() and addItem() would send index changes that reset the filter and test
  // every row again while the list is being rebuilt.
  const QSignalBlocker quiet(cboStation);
  cboStation->clear();
  cboStation->addItem(tr("All stations"));
  QStringList stations = model_->stations();
  stations.sort(Qt::CaseInsensitive);
  cboStation->addItems(stations);
  const int again = chosen.isEmpty() ? 0 : cboStation->findText(chosen, Qt::MatchExactly);
  // findText() gives -1 for a station that has gone, which becomes item 0.
  cboStation->setCurrentIndex(std::max(again, 0));
  // The blocked signals can't tell the filter about the fallback, so it is told here.
  if (again <= 0) filter_->setStation({});
}

// Copy and search need a selection, export needs a row that passes the filter, and clear needs any
// row in the model. Clear therefore stays available when the filter hides everything, and it
// removes the hidden titles too.
void HistoryWindow::updateButtons() {
  const bool selected = lstHistory->selectionModel()->hasSelection();
  cmdCopy->setEnabled(selected);
  cmdSearch->setEnabled(selected);
  cmdExport->setEnabled(shownCount() > 0);
  cmdClear->setEnabled(model_->rowCount() > 0);
  // %n takes the total, which also picks the plural form. With 12 of 300 rows shown the text is
  // "12 of 300 titles"; with nothing filtered out it is "300 titles".
  lblCount->setText(shownCount() == model_->rowCount()
                        ? tr("%n titles", nullptr, model_->rowCount())
                        : tr("%1 of %n titles", nullptr, model_->rowCount()).arg(shownCount()));
}

void HistoryWindow::CopyClick() {
  // Gives one index per selected row, in the title column, rather than one for each selected cell.
  QModelIndexList rows = lstHistory->selectionModel()->selectedRows(HistoryModel::Title);
  if (rows.isEmpty()) return;
  // The selection model doesn't promise the order on screen, so the rows are sorted to copy the
  // titles from top to bottom, one per line.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList titles;
  for (const QModelIndex& index : rows) titles << index.data().toString();
  QGuiApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
}

QString HistoryWindow::searchPattern() const {
  QString pattern;
  if (settings_ != nullptr) {
    pattern = QString::fromStdString(settings_->ReadString("Orvanta", "HistorySearchUrl", "")).trimmed();
  }
  // A missing, empty or blank setting gives the built-in address.
  return pattern.isEmpty() ? QString::fromLatin1(kDefaultHistorySearchUrl) : pattern;
}

void HistoryWindow::SearchClick() {
  const QModelIndex current = lstHistory->selectionModel()->currentIndex();
  QModelIndexList rows = lstHistory->selectionModel()->selectedRows(HistoryModel::Title);
  if (rows.isEmpty()) return;
  // One title is searched even when several are selected: the row with the focus if it is part of
  // the selection, else the first one listed. The focused row can lie outside the selection, for
  // example after Ctrl+click has deselected it.
  const QModelIndex row = current.isValid() && lstHistory->selectionModel()->isRowSelected(current.row())
                              ? current.siblingAtColumn(HistoryModel::Title)
                              : rows.first();
  const QUrl address(QString::fromStdString(
      history::SearchAddress(searchPattern().toStdString(), row.data().toString().toStdString())));
  // Only a web address is opened, whatever the setting holds.
  const QString scheme = address.scheme().toLower();
  // The scheme is put in lower case above, so "HTTPS" passes as well. Anything else, such as a
  // file address, ends in the notice, which shows the pattern and not the finished address so that
  // the user can recognise the setting.
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    ShowNotice({this, ApplicationTitle(), false,
                tr("The search address is not a web address:\n") + searchPattern(), NoticeIcon::Warning});
    return;
  }
  ShellOpen(address);
}

void HistoryWindow::ExportClick() {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export history"), QStringLiteral("history-%1.csv").arg(stamp),
                                   tr("CSV files (*.csv);;All files (*)"));
  // An empty path means that the dialog was cancelled.
  if (!path.isEmpty()) ExportTo(path);
}

// Writes the rows that pass the filter, in the order shown, under a heading line. Returns false
// after showing a notice if the file could not be written.
bool HistoryWindow::ExportTo(const QString& path) {
  std::string text = history::CsvRecord({"Started", "Title", "Station", "Address", "Played (s)"});
  for (int row = 0; row < filter_->rowCount(); ++row) {
    // The entry is looked up by model row, so the filter's row has to be mapped first. If the
    // filter hides model rows 0 and 1, its row 0 is model row 2.
    const int source = filter_->mapToSource(filter_->index(row, 0)).row();
    const history::HistoryEntry& entry = model_->entry(source);
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(entry.startedMs);
    text += history::CsvRecord({started.toString(Qt::ISODate).toStdString(), entry.title, entry.station, entry.url,
                                std::to_string(history_.playedNow(entry.id) / 1000)});
  }
  QSaveFile file(path);
  // The data goes to a temporary file, and commit() puts it in place of the old one. If opening, a
  // short write or the commit fails, the chain stops and an existing file keeps its contents.
  const bool ok = file.open(QIODevice::WriteOnly) &&
                  file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                  file.commit();
  if (!ok) {
    ShowNotice({this, ApplicationTitle(), false, tr("Could not write %1: %2").arg(path, file.errorString()),
                NoticeIcon::Warning});
  }
  return ok;
}

void HistoryWindow::ClearClick() {
  // An empty history returns before the question is asked.
  if (model_->rowCount() == 0) return;
  if (confirmClear && !confirmClear(this)) return;
  // The model empties itself on the history's cleared signal, and that in turn updates the station
  // list and the buttons.
  history_.Clear();
}

void HistoryWindow::showEvent(QShowEvent* event) {
  timing_->start();
  // The timer's first tick is a second away, and nothing was refreshed while the window was
  // hidden, so the time is brought up to date at once.
  model_->refreshTiming();
  QWidget::showEvent(event);
}

void HistoryWindow::hideEvent(QHideEvent* event) {
  timing_->stop();
  QWidget::hideEvent(event);
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  // Stored while the window is still visible. The handler for quitting skips a hidden window, so a
  // closed one is not stored a second time.
  storeGeometry();
  QWidget::closeEvent(event);
}

void HistoryWindow::restoreGeometryFromSettings() {
  if (settings_ == nullptr) return;
  const int width = settings_->ReadInteger(kGroup, "Width", 0);
  const int height = settings_->ReadInteger(kGroup, "Height", 0);
  // The 0 read for a missing value fails this test, as do sizes too small to use or absurdly
  // large; the default size then stays.
  if (width >= 200 && height >= 150 && width <= 20000 && height <= 20000) resize(width, height);
  // INT_MIN stands for a missing value, because 0 and negative positions are valid on a desktop
  // with several screens.
  const int left = settings_->ReadInteger(kGroup, "Left", INT_MIN);
  const int top = settings_->ReadInteger(kGroup, "Top", INT_MIN);
  // A place on no screen (a monitor since removed) is forgotten.
  if (left != INT_MIN && top != INT_MIN && QGuiApplication::screenAt(QPoint(left + 40, top + 10)) != nullptr)
    move(left, top);
}

void HistoryWindow::storeGeometry() {
  if (settings_ == nullptr) return;
  // This also runs while the window closes and the application quits, so an exception from the
  // settings must not leave it. Values written before a failure are not taken back.
  try {
    settings_->WriteInteger(kGroup, "Left", x());
    settings_->WriteInteger(kGroup, "Top", y());
    settings_->WriteInteger(kGroup, "Width", width());
    settings_->WriteInteger(kGroup, "Height", height());
  } catch (...) {
    // A settings file that cannot be written loses the place, nothing more.
  }
}

}  // namespace orvanta
