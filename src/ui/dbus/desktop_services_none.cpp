/*
 * Provides the variant without desktop services: the caller gets a null pointer.
 */
#include "ui/dbus/desktop_services.h"

namespace orvanta::desktop {

std::unique_ptr<QObject> StartDesktopServices(TfrmMain&) {
  return nullptr;
}

}  // namespace orvanta::desktop
