#pragma once
// The program's pictures, drawn in code so they stay crisp at any size: the application
// icon and the two picture lists of the menus and the widget's buttons.
#include <QIcon>
#include <QList>

namespace orvanta {

// Indexes into the 24-pixel list.
enum Picture24 : int {
  kPicAbout = 0,
  kPicHome = 1,
  kPicReset = 2,
  kPicPlay = 3,
  kPicPause = 4,
  kPicStop = 5,
  kPicExit = 6,
  kPicNext = 7,
  kPicPrevious = 8,
  kPicShowHide = 9,
  kPicWidget = 10,
  kPicHouse = 11,
  kPicture24Count = 12,
};

// Indexes into the 32-pixel list.
enum Picture32 : int {
  kPicAdd = 0,
  kPicDelete = 1,
  kPicEditFile = 2,
  kPicture32Count = 3,
};

inline constexpr int kSmallPictureSize = 24;
inline constexpr int kLargePictureSize = 32;

QList<QIcon> MakePngImageList24();
QList<QIcon> MakeImgList32();

// The pictures of the items added to the menus after the designed ones, drawn in the same
// style. The checkable ones carry their check state (a box, or a ring for one-of-many) in
// their lower right corner: QIcon::On ticked, QIcon::Off empty. Choice is the ring alone, for
// the entries of a one-of-many submenu (sleep times, stations, output devices).
enum class AddedPicture {
  Record,
  Sleep,
  Choice,
  Find,
  Import,
  Export,
  Notify,
  History,
  Stations,
  Speaker,
  Loudness,
  KeepAwake
};
QIcon AddedItemPicture(AddedPicture which);

// The radio set: the window icon and the tray icon.
QIcon ApplicationIcon();

}  // namespace orvanta
