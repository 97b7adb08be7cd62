#pragma once
// What the program entry does with the main window once its creation has completed.

namespace orvanta {

class TfrmMain;

// Shows what the main loop shows when it starts: the first window whose creation finished.
// That is the desktop widget when the start-up brought it up (it is already on screen),
// otherwise the main window; nothing when HideOnStart is on, unless the tray icon that
// should then be the way back has no notification area to live in.
void ShowStartWindows(TfrmMain& main);

}  // namespace orvanta
