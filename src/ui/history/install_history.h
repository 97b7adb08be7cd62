#pragma once
// Sets up the title history on the main window where the build has it (SQLite found): the
// "History" items of the tray menu and the station list's menu, and Ctrl+H. A build without
// it installs nothing.
namespace orvanta {

class TfrmMain;

void InstallTitleHistory(TfrmMain& main);

}  // namespace orvanta
