// Station list: loading, selecting the current station, the mouse, previous/next, delete,
// add and hand editing. StationList keeps the stations and the settings file's [urls]; the
// list box shows its names and holds the selection.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QListWidget>
#include <QShortcut>
#include <QPushButton>
#include <string>

#include "orvanta/build_config.h"
#include "ui/dialogs/add_station_dialog.h"
#include "settings/settings_file.h"
#include "settings/station_list.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/widgets/station_list_box.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
namespace {

const QColor kPlayingStationColour(129, 199, 132);  // the logo's green, lighter for the dark list
const QString kDefaultStationName = QStringLiteral("Радиостанция1");

void StationNotice(const QString& text) {
  ShowNotice({nullptr, ApplicationTitle(), false, text, NoticeIcon::None});
}

}  // namespace

int TfrmMain::ItemIndex() const {
  const QList<QListWidgetItem*> selected = lstPlaylist->selectedItems();
  return selected.isEmpty() ? -1 : lstPlaylist->row(selected.first());
}

void TfrmMain::SetItemIndex(int index) {
  if (index >= 0 && index < lstPlaylist->count()) {
    lstPlaylist->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    // A position outside the list selects nothing.
    lstPlaylist->clearSelection();
    lstPlaylist->setCurrentItem(nullptr);
  }
}

void TfrmMain::LoadStationList() {
  // The list box shows the station list as it is and follows each change, whoever makes it.
  stations_.SetChangeHandler([this](StationList::Change change, std::size_t index) {
    const int row = static_cast<int>(index);
    switch (change) {
      case StationList::Change::Loaded:
        lstPlaylist->clear();
        for (const std::string& name : stations_.Names()) lstPlaylist->addItem(QString::fromStdString(name));
        break;
      case StationList::Change::Added:
        lstPlaylist->insertItem(row, QString::fromStdString(stations_.Names()[index]));
        break;
      case StationList::Change::Removed:
        if (row < lstPlaylist->count()) delete lstPlaylist->takeItem(row);
        break;
      case StationList::Change::Moved:
      case StationList::Change::Edited:
        // The names between the old place and the new one shift; each row takes its name again.
        for (int i = 0; i < lstPlaylist->count() && i < static_cast<int>(stations_.Count()); ++i)
          lstPlaylist->item(i)->setText(QString::fromStdString(stations_.Names()[static_cast<std::size_t>(i)]));
        break;
    }
    MarkPlayingStation();
  });
  // Putting stations in order: dragging within the list, Ctrl+Up and Ctrl+Down; F2 edits.
  if (auto* box = qobject_cast<StationListBox*>(lstPlaylist)) {
    connect(box, &StationListBox::moveRequested, this, [this](int from, int to) { MoveStation(from, to); });
  }
  const auto keyOnList = [this](const char* name, QKeySequence key, auto handler) {
    auto* shortcut = new QShortcut(key, lstPlaylist);
    shortcut->setObjectName(QLatin1String(name));
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, handler);
  };
  keyOnList("shortcutStationUp", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] {
    if (ItemIndex() > 0) MoveStation(ItemIndex(), ItemIndex() - 1);
  });
  keyOnList("shortcutStationDown", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] {
    if (ItemIndex() >= 0 && ItemIndex() + 1 < lstPlaylist->count()) MoveStation(ItemIndex(), ItemIndex() + 1);
  });
  keyOnList("shortcutEditStation", QKeySequence(Qt::Key_F2), [this] { popEditStationClick(); });
  try {
    stations_.Load({kDefaultStationName.toStdString(), build::kDefaultStationUrl});
  } catch (...) {
  }
}

void TfrmMain::MarkPlayingStation() {
  // The selection is the user's; the mark says which entry sounds. The selected entry when it
  // has the playing address, else the last one with it, as SelectCurrentStation picks.
  int playing = -1;
  if (playback.state() != PlaybackController::State::Stopped && !playback.url().isEmpty()) {
    const std::string url = playback.url().toStdString();
    const int selected = ItemIndex();
    try {
      if (selected >= 0 && stations_.Url(static_cast<std::size_t>(selected), "") == url) {
        playing = selected;
      } else {
        playing = stations_.LastIndexOfUrl(url);
      }
    } catch (...) {
    }
  }
  if (playing >= 0 && playing == playingRow_ && playing < lstPlaylist->count() &&
      lstPlaylist->item(playing)->font().bold()) {
    return;
  }
  playingRow_ = playing;
  for (int row = 0; row < lstPlaylist->count(); ++row) {
    QListWidgetItem* item = lstPlaylist->item(row);
    const bool mark = row == playing;
    QFont font = lstPlaylist->font();
    font.setBold(mark);
    item->setFont(font);
    item->setForeground(mark ? QBrush(kPlayingStationColour) : QBrush());
    item->setData(StationListBox::kPlayingRole, mark ? QVariant(true) : QVariant());
    item->setData(Qt::AccessibleDescriptionRole, mark ? QVariant(tr("playing")) : QVariant());
  }
}

void TfrmMain::SelectCurrentStation() {
  // With several stations on the current URL the last one stays selected.
  try {
    const int found = stations_.LastIndexOfUrl(StationUrl.toStdString());
    if (found >= 0) SetItemIndex(found);
  } catch (...) {
  }
}

void TfrmMain::lstPlaylistMouseDown(Qt::MouseButton button, const QPoint& pos) {
  if (lstPlaylist->count() == 0) {
    StationNotice(tr("Station list is empty!"));
    return;
  }
  auto* stations = qobject_cast<StationListBox*>(lstPlaylist);
  if (button == Qt::LeftButton) {
    // A click that hits no station does nothing.
    if (stations != nullptr && stations->ItemAtPos(pos) >= lstPlaylist->count()) return;
    if (ItemIndex() < 0) return;
    PlaySelectedStation();
    const int selected = ItemIndex();
    if (frmWidget != nullptr && selected >= 0)
      frmWidget->lblStationW->setText(lstPlaylist->item(selected)->text());
    return;
  }
  // Right or middle: select what is under the pointer, so the list's menu acts on it. Below
  // the last item nothing stays selected.
  SetItemIndex(stations != nullptr ? stations->ItemAtPos(pos) : lstPlaylist->count());
}

bool TfrmMain::lstPlaylistKeyDown(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ItemIndex() < 0) return true;
      PlaySelectedStation();
      if (frmWidget != nullptr && ItemIndex() >= 0) frmWidget->lblStationW->setText(lstPlaylist->item(ItemIndex())->text());
      return true;
    case Qt::Key_Delete:
      popDelSelClick();  // as the menu item does
      return true;
    default:
      return false;
  }
}

void TfrmMain::PlaySelectedStation() {
  const int selected = ItemIndex();
  if (selected < 0) return;
  try {
    StationUrl =
        QString::fromStdString(stations_.Url(static_cast<std::size_t>(selected), build::kDefaultStationUrl));
  } catch (...) {
    StationUrl = QString::fromLatin1(build::kDefaultStationUrl);
  }
  cmdPlay->click();
}

void TfrmMain::PreviousStation() {
  try {
    const int selected = ItemIndex();
    if (selected < 1) return;
    SetItemIndex(selected - 1);
    PlaySelectedStation();
    const int now = ItemIndex();
    if (frmWidget != nullptr && now >= 0) {
      frmWidget->lblStationW->setText(tr("Station: ") + lstPlaylist->item(now)->text());
    }
  } catch (...) {
  }
}

void TfrmMain::NextStation() {
  try {
    const int selected = ItemIndex();
    if (selected >= lstPlaylist->count() - 1) return;
    SetItemIndex(selected + 1);
    PlaySelectedStation();
    const int now = ItemIndex();
    if (frmWidget != nullptr && now >= 0) {
      frmWidget->lblStationW->setText(tr("Station: ") + lstPlaylist->item(now)->text());
    }
  } catch (...) {
  }
}

void TfrmMain::popDelSelClick() {
  const int selected = ItemIndex();
  if (lstPlaylist->count() == 0 || selected < 0) return;
  stations_.Remove(static_cast<std::size_t>(selected));  // the list box follows
  SetItemIndex(-1);
}

void TfrmMain::cmdAddToPlalistClick() {
  frmPlaylist = new TfrmPlaylist(*this);
  frmPlaylist->show();
}

void TfrmMain::MoveStation(int from, int to) {
  try {
    if (from < 0 || to < 0 || !stations_.Move(static_cast<std::size_t>(from), static_cast<std::size_t>(to))) return;
  } catch (const std::exception& e) {
    // The list shows the new order; the file could not take it.
    StationNotice(TranslateCoreSentence(QString::fromUtf8(e.what())));
  }
  SetItemIndex(to);
}

void TfrmMain::popEditStationClick() {
  const int selected = ItemIndex();
  if (selected < 0) return;
  frmPlaylist = new TfrmPlaylist(*this);
  frmPlaylist->EditStation(selected);
  frmPlaylist->show();
}

void TfrmMain::mnuEditManuallyClick() {
  QString path;
  try {
    path = QString::fromStdString(Settings().FileName());
  } catch (...) {
  }
  if (!path.isEmpty() && ShellOpen(QUrl::fromLocalFile(path))) {
    close();  // the close request stores the settings and hides the window
  } else {
    StationNotice(tr("Error while opening %1!").arg(path));
  }
}

}  // namespace orvanta
