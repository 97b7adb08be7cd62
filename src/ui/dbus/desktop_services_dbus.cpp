#include "ui/dbus/desktop_integration.h"
#include "ui/dbus/desktop_services.h"
#include "ui/laptop/laptop_services.h"

namespace orvanta::desktop {

std::unique_ptr<QObject> StartDesktopServices(TfrmMain& window) {
  auto services = std::make_unique<DesktopIntegration>(window);
  // Sleep, wake, the network and the lock against sleep: gone with the services, before the window.
  new laptop::LaptopServices(window, std::nullopt, std::nullopt, services.get());
  return services;
}

}  // namespace orvanta::desktop
