#include "ui/dbus/desktop_integration.h"
#include "ui/dbus/desktop_services.h"

namespace orvanta::desktop {

std::unique_ptr<QObject> StartDesktopServices(TfrmMain& window) {
  return std::make_unique<DesktopIntegration>(window);
}

}  // namespace orvanta::desktop
