// TfrmPlaylist: the add-station dialog's layout and its checks before a station is stored.
#include "ui/dialogs/add_station_dialog.h"

#include <QKeyEvent>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QListWidget>
#include <QPushButton>
#include <exception>
#include <string>

#include "ui/widgets/accessibility.h"
#include "directory/station_names.h"
#include "settings/settings_file.h"
#include "settings/station_list.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/look/style.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
namespace {

// Builds a small fixed-size form for a station's name and URL and passes what is entered to the
// main window's station list. The same form adds or edits: a non-empty editedName_ selects
// editing, so EditStation has to run after construction and before the user saves. Saving tidies
// both fields, lets the list accept or refuse them, and on success hides the form and selects the
// station in the main window. A refusal or an exception leaves the form open with its text. A link
// opens the settings file for editing by hand instead.
constexpr int kClientWidth = 304;
constexpr int kClientHeight = 117;

void DialogNotice(const QString& text) {
  ShowNotice({nullptr, ApplicationTitle(), false, text, NoticeIcon::None});
}

}  // namespace

TfrmPlaylist::TfrmPlaylist(TfrmMain& main)
    // Customised: the title bar asks for a close button only (no minimise, no maximise).
    : QWidget(&main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      main_(main) {
  setObjectName(QStringLiteral("frmPlaylist"));
  setWindowTitle(tr("Add to playlist..."));
  setFont(WindowFont());
  // Has to come before FormCreate, which works out the position from this width and height.
  setFixedSize(kClientWidth, kClientHeight);

  lblName = new QLabel(tr("Station:"), this);
  lblName->setGeometry(8, 1, 288, 13);
  txtName = new QLineEdit(this);
  txtName->setObjectName(QStringLiteral("txtName"));
  txtName->setPlaceholderText(tr("Station name"));
  txtName->setGeometry(8, 16, 288, 21);
  lblName->setBuddy(txtName);

  lblURL = new QLabel(tr("URL:"), this);
  lblURL->setGeometry(8, 41, 288, 13);
  txtURL = new QLineEdit(this);
  txtURL->setObjectName(QStringLiteral("txtURL"));
  txtURL->setPlaceholderText(tr("Station URL:"));
  txtURL->setGeometry(8, 56, 288, 21);
  lblURL->setBuddy(txtURL);

  cmdAddStation = new QPushButton(tr("Add station"), this);
  cmdAddStation->setObjectName(QStringLiteral("cmdAddStation"));
  cmdAddStation->setGeometry(112, 84, 75, 25);
  // Makes Enter press the button while it has the focus. Enter in a text field reaches
  // keyPressEvent instead, since a plain QWidget lacks QDialog's default-button handling.
  cmdAddStation->setDefault(true);
  connect(cmdAddStation, &QPushButton::clicked, this, [this] { cmdAddStationClick(); });

  lblEditManually = new ClickLabel(tr("Edit manually..."), this);
  lblEditManually->setObjectName(QStringLiteral("lblEditManually"));
  // Right edge as designed (296); wider to the left, as the fallback fonts run wider than Tahoma.
  lblEditManually->setGeometry(196, 96, 100, 13);
  lblEditManually->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblEditManually->setCursor(Qt::PointingHandCursor);
  lblEditManually->setToolTip(
      tr("Open ini file in text editor to edit settings manually.\n"
         "After editing the file you must restart application.\n"
         "Be carefull!"));
  // Enter and Leave events of the label are caught in eventFilter, which switches its bold font.
  lblEditManually->installEventFilter(this);
  connect(lblEditManually, &ClickLabel::clicked, this, [this] { lblEditManuallyClick(); });
  SetAccessibleText(lblEditManually, {}, lblEditManually->toolTip());
  // The link is a label, outside the Tab chain: Ctrl+E reaches it.
  auto* editKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
  editKey->setObjectName(QStringLiteral("shortcutEditManually"));
  connect(editKey, &QShortcut::activated, this, [this] { lblEditManuallyClick(); });

  FormCreate();
}

void TfrmPlaylist::EditStation(int index) {
  StationList& stations = main_.Stations();
  // The sign is tested before the cast, which would turn -1 into a huge index. On a bad index the
  // form stays as it was, in add mode.
  if (index < 0 || static_cast<std::size_t>(index) >= stations.Count()) return;
  editedName_ = QString::fromStdString(stations.Names()[static_cast<std::size_t>(index)]);
  setWindowTitle(tr("Edit station"));
  cmdAddStation->setText(tr("Save"));
  txtName->setText(editedName_);
  // If reading the URL throws, the field is left as it was and the form is still in edit mode with
  // the name filled in.
  try {
    txtURL->setText(QString::fromStdString(stations.Url(static_cast<std::size_t>(index), "")));
  } catch (...) {
  }
}

// With the main window at x = 100 and 500 wide including its frame, the form goes to 100 + 250 -
// 152 = 198, and its top lies 117 below the main window's top.
void TfrmPlaylist::FormCreate() {
  // Window positions (pos) are outer positions, frame included.
  move(main_.x() + main_.frameGeometry().width() / 2 - width() / 2, main_.y() + height());
}

// There is no default branch, so a new Refusal value without its own case would end in the empty
// string, and the user would get a notice without text.
QString TfrmPlaylist::RefusalText(StationList::Refusal refusal) {
  switch (refusal) {
    case StationList::Refusal::None:
      break;
    case StationList::Refusal::Empty:
      return tr("All fields can't be empty!");
    case StationList::Refusal::NameNotStorable:
      return tr(
          "This station name can't be stored: it must not contain \"=\" or line breaks, start with \"[\" or "
          "\";\", "
          "or begin or end with a quote.");
    case StationList::Refusal::UrlNotStorable:
      return tr("This URL can't be stored: it must not contain line breaks or be enclosed in quotes.");
    case StationList::Refusal::UrlNotPlayable:
      return tr(
          "Only http:// and https:// addresses can be played. Please enter the station's "
          "stream URL, such as http://example.com:8000/stream.");
    case StationList::Refusal::Duplicate:
      return tr("Station already exists!");
  }
  return {};
}

// An empty name gives no problem here because emptiness has its own refusal, Refusal::Empty.
QString TfrmPlaylist::StationNameProblem(const QString& name) {
  if (!name.isEmpty() && !directory::IsStorableStationName(name.toStdString()))
    return RefusalText(StationList::Refusal::NameNotStorable);
  return {};
}

// Handled keys return without calling the base class; other keys go on to it so that normal key
// handling continues.
void TfrmPlaylist::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      cmdAddStationClick();
      return;
    case Qt::Key_Escape:
      close();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TfrmPlaylist::cmdAddStationClick() {
  const QString name = QString::fromStdString(directory::TrimControls(txtName->text().toStdString()));
  // The trimmed text is written back, so after a refusal the user sees exactly what was submitted.
  txtName->setText(name);
  const QString url = QString::fromStdString(directory::TrimControls(txtURL->text().toStdString()));
  txtURL->setText(url);
  StationList& stations = main_.Stations();
  StationList::Refusal refusal = StationList::Refusal::None;
  try {
    if (editing()) {
      // The form is not modal, so the list can change while it is open. The station is looked up
      // by its old name because an index kept from EditStation could by now point at another one.
      const int index = stations.IndexOf(editedName_.toStdString());
      if (index < 0) {
        // Deleted meanwhile: nothing left to edit.
        close();
        return;
      }
      refusal = stations.Edit(static_cast<std::size_t>(index), {name.toStdString(), url.toStdString()});
    } else {
      refusal = stations.Add({name.toStdString(), url.toStdString()});
    }
  } catch (const std::exception& e) {
    // Reported like any error that reaches the toolkit; the dialog stays open.
    ShowNotice({this, ApplicationTitle(), false, TranslateCoreSentence(QString::fromUtf8(e.what())),
                NoticeIcon::Error});
    return;
  }
  // Returning before close() keeps the entered text on screen to be corrected.
  if (refusal != StationList::Refusal::None) {
    DialogNotice(RefusalText(refusal));
    return;
  }
  // Hides the form before the list is given the focus. The object is not destroyed here, so its
  // members can still be used below.
  close();

  QListWidget* list = main_.lstPlaylist;
  // Looks the station up under its new name, which after a rename differs from editedName_.
  main_.SetItemIndex(stations.IndexOf(name.toStdString()));
  // A hidden main window cannot take the focus; the station is stored and listed all the same.
  if (list->isVisible() && list->isEnabled()) list->setFocus(Qt::OtherFocusReason);
  try {
    const int selected = main_.ItemIndex();
    // The desktop widget is created on first use, so the pointer can be null, and a negative index
    // means no row is selected. Otherwise the widget's title takes the text of the selected row,
    // so a renamed station shows there too.
    if (main_.frmWidget != nullptr && selected >= 0)
      main_.frmWidget->lblInfoW->setText(list->item(selected)->text());
  } catch (...) {
  }
}

void TfrmPlaylist::lblEditManuallyClick() {
  QString path;
  try {
    path = QString::fromStdString(main_.Settings().FileName());
  } catch (...) {
  }
  // An empty path, as after an exception above, skips ShellOpen and leads to the error notice. The
  // form closes only when the file was opened.
  if (!path.isEmpty() && ShellOpen(QUrl::fromLocalFile(path))) {
    close();
  } else {
    DialogNotice(tr("Error while opening %1!").arg(path));
  }
}

// Works on a copy of the font, as a change shows only once setFont is called. The bold text is
// wider; being right-aligned, it grows to the left within the label's fixed 100 pixels.
void TfrmPlaylist::lblEditManuallyMouseEnter(QLabel* Sender) {
  QFont f = Sender->font();
  f.setBold(true);
  Sender->setFont(f);
}

void TfrmPlaylist::lblEditManuallyMouseLeave(QLabel* Sender) {
  QFont f = Sender->font();
  f.setBold(false);
  Sender->setFont(f);
}

// The hover events are observed, not consumed: the result comes from the base class, so the label
// still receives them.
bool TfrmPlaylist::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblEditManually) {
    if (event->type() == QEvent::Enter) lblEditManuallyMouseEnter(lblEditManually);
    if (event->type() == QEvent::Leave) lblEditManuallyMouseLeave(lblEditManually);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvanta
