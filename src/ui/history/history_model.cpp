/*
 * Keeps a copy of the history's entries as table rows and narrows them for the view. The history's
 * signals drive the model: a load or a clear rebuilds the rows, while added, trimmed and played
 * titles change them in place. The vector runs oldest first and the view newest first, so view
 * rows go through index(row), and rows added or removed at one end of the vector are announced at
 * the other end of the view. The filter reads the model's ready-made strings, not data(), when it
 * tests a row.
 */
#include "ui/history/history_model.h"

#include <QDateTime>
#include <QSet>

#include "ui/history/title_history.h"

namespace orvanta {

using history::HistoryEntry;

HistoryModel::HistoryModel(TitleHistory& history, QObject* parent) : QAbstractTableModel(parent), history_(history) {
  reload();
  connect(&history_, &TitleHistory::loadedChanged, this, [this] { reload(); });
  connect(&history_, &TitleHistory::cleared, this, [this] { reload(); });
  connect(&history_, &TitleHistory::added, this, [this](const HistoryEntry& entry) {
    const QString station = QString::fromStdString(entry.station);
    // Looked up before the new row goes in, since afterwards its station would be found every
    // time.
    bool newStation = true;
    for (const Row& row : rows_) {
      if (row.station == station) {
        newStation = false;
        break;
      }
    }
    // The entry is appended to the vector but appears as view row 0, so that is the row announced.
    beginInsertRows({}, 0, 0);
    rows_.push_back({entry, QString::fromStdString(entry.title), station});
    endInsertRows();
    if (newStation) emit stationsChanged();
  });
  connect(&history_, &TitleHistory::trimmed, this, [this](int count) {
    // Limited to the rows held here, so the range below can't start under 0.
    count = std::min<int>(count, static_cast<int>(rows_.size()));
    if (count <= 0) return;
    const int last = static_cast<int>(rows_.size()) - 1;
    // The oldest entries are the front of the vector and the bottom of the view. With 5 rows and a
    // count of 2, view rows 3 to 4 are announced and vector elements 0 and 1 erased.
    beginRemoveRows({}, last - count + 1, last);
    rows_.erase(rows_.begin(), rows_.begin() + count);
    endRemoveRows();
  });
  connect(&history_, &TitleHistory::played, this, [this](qint64 id, qint64 playedMs) {
    // Searches from the newest row down; an id that is not held here changes nothing.
    for (int row = 0; row < rowCount(); ++row) {
      Row& r = rows_[index(row)];
      if (r.entry.id != id) continue;
      r.entry.playedMs = playedMs;
      emit dataChanged(createIndex(row, Played), createIndex(row, Played));
      return;
    }
  });
}

void HistoryModel::reload() {
  beginResetModel();
  rows_.clear();
  rows_.reserve(history_.entries().size());
  for (const HistoryEntry& entry : history_.entries()) {
    rows_.push_back({entry, QString::fromStdString(entry.title), QString::fromStdString(entry.station)});
  }
  endResetModel();
  // Sent after the reset has ended, so that a listener calling stations() sees the new rows.
  emit stationsChanged();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

const HistoryEntry& HistoryModel::entry(int row) const {
  // The row must be from 0 to rowCount() - 1; there is no check here. With 3 rows, row 0 is vector
  // element 2.
  return rows_[index(row)].entry;
}

QString HistoryModel::StartedText(std::int64_t startedMs) {
  return QDateTime::fromMSecsSinceEpoch(startedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Whole seconds, with the rest cut off. 65 000 ms gives "1:05", and 3 725 000 ms gives "1:02:05";
// hours appear from 3600 seconds on.
QString HistoryModel::PlayedText(std::int64_t playedMs) {
  const std::int64_t seconds = playedMs / 1000;
  if (seconds >= 3600) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  // A row past the end would make the unsigned subtraction in index(int) wrap round, so it is
  // stopped here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[this->index(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case Started:
        return StartedText(row.entry.startedMs);
      case Title:
        return row.title;
      case Station:
        return row.station;
      case Played:
        // The entry still being timed asks the history for its running time; the others show the
        // time stored in their row.
        return PlayedText(row.entry.id == history_.timingId() ? history_.playedNow(row.entry.id)
                                                               : row.entry.playedMs);
      default:
        return {};
    }
  }
  if (role == Qt::ToolTipRole && index.column() == Station) return QString::fromStdString(row.entry.url);
  if (role == Qt::TextAlignmentRole && index.column() == Played)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Started:
      return tr("Started");
    case Title:
      return tr("Title");
    case Station:
      return tr("Station");
    case Played:
      return tr("Played");
    default:
      return {};
  }
}

QStringList HistoryModel::stations() const {
  QStringList names;
  QSet<QString> seen;
  // Goes through the vector itself, oldest first, not through view rows.
  for (const Row& row : rows_) {
    if (!seen.contains(row.station)) {
      seen.insert(row.station);
      names << row.station;
    }
  }
  return names;
}

void HistoryModel::refreshTiming() {
  const std::int64_t id = history_.timingId();
  // An id of 0 means that no entry is being timed.
  if (id == 0 || rows_.empty()) return;
  // The entry that counts is the newest or close to it.
  for (int row = 0; row < std::min(rowCount(), 4); ++row) {
    if (rows_[index(row)].entry.id == id) {
      // Changes no stored value: the signal makes the view call data() again, which reads the
      // running time.
      emit dataChanged(createIndex(row, Played), createIndex(row, Played));
      return;
    }
  }
}

HistoryFilter::HistoryFilter(HistoryModel& model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(&model);
}

void HistoryFilter::setText(const QString& text) {
  // An unchanged text returns early and saves testing all the rows again.
  if (text == text_) return;
  text_ = text;
  invalidateFilter();
}

void HistoryFilter::setStation(const QString& station) {
  if (station == station_) return;
  station_ = station;
  invalidateFilter();
}

bool HistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // The station must match exactly, letter case included, unlike the typed text below. Both
  // conditions have to hold when both are set.
  if (!station_.isEmpty() && model_.stationText(sourceRow) != station_) return false;
  if (text_.isEmpty()) return true;
  return model_.titleText(sourceRow).contains(text_, Qt::CaseInsensitive) ||
         model_.stationText(sourceRow).contains(text_, Qt::CaseInsensitive);
}

}  // namespace orvanta
