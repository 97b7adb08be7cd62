#include "ui/history/install_history.h"

namespace orvanta {

// This build has no SQLite: no history, and no items that would lead to one.
void InstallTitleHistory(TfrmMain&) {}

}  // namespace orvanta
