#pragma once
// The desktop's services around the main window, where the platform has them: with Qt D-Bus
// (Linux) the media-player interface and title notifications (DesktopIntegration); without
// it (Windows) nothing more, the tray icon and its menu serve. desktop_services_<kind>.cpp.
#include <QObject>
#include <memory>

namespace orvanta {
class TfrmMain;
}

namespace orvanta::desktop {

// Goes before the window is shown and must be destroyed before the window is.
std::unique_ptr<QObject> StartDesktopServices(TfrmMain& window);

}  // namespace orvanta::desktop
