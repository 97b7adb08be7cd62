#pragma once
// The History window's rows: HistoryModel shows TitleHistory's entries newest first and
// follows its changes; HistoryFilter keeps the rows whose title or station holds the typed
// text (letter case ignored) and, when one is chosen, those of one station.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <vector>

#include "history/history_entry.h"

namespace orvanta {

class TitleHistory;

class HistoryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Started, Title, Station, Played, ColumnCount };

  explicit HistoryModel(TitleHistory& history, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Row 0 is the newest entry.
  const history::HistoryEntry& entry(int row) const;
  const QString& titleText(int row) const { return rows_[index(row)].title; }
  const QString& stationText(int row) const { return rows_[index(row)].station; }
  // The station names, each once, in the order they first played.
  QStringList stations() const;
  // The playing time of the row whose entry still counts (once a second while shown).
  void refreshTiming();

  static QString StartedText(std::int64_t startedMs);
  static QString PlayedText(std::int64_t playedMs);

 signals:
  void stationsChanged();

 private:
  struct Row {
    history::HistoryEntry entry;
    QString title;
    QString station;
  };
  std::size_t index(int row) const { return rows_.size() - 1 - static_cast<std::size_t>(row); }
  void reload();

  TitleHistory& history_;
  std::vector<Row> rows_;  // oldest first, as the history keeps them
};

class HistoryFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit HistoryFilter(HistoryModel& model, QObject* parent = nullptr);

  void setText(const QString& text);
  void setStation(const QString& station);  // empty: every station

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  HistoryModel& model_;
  QString text_;
  QString station_;
};

}  // namespace orvanta
