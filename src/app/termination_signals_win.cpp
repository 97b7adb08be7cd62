// The end of the Windows session is announced to every top-level window, hidden ones too:
// a hidden window of our own hears it even while the main window has never been shown.
// WM_QUERYENDSESSION is agreed to at once (Qt's windows store the settings then, through
// the application's commitDataRequest); WM_ENDSESSION stores them and ends the main loop,
// as SIGTERM does on Linux, before the system ends the process. Console control events
// come on a thread of their own: they are handed to that window's thread, and for closing,
// logoff and shutdown the handler waits until the settings are stored, because the
// process ends when it returns.
#include <windows.h>

#include <csignal>

#include "app/termination_signals.h"

namespace orvanta {

namespace {

constexpr wchar_t kWindowClass[] = L"OrvantaSessionEnd";
constexpr UINT kConsoleEvent = WM_APP + 1;  // wParam: the signal number
constexpr DWORD kConsoleWaitMs = 4000;       // the system allows about five seconds

// One object per process holds the handlers.
TerminationSignals* gOwner = nullptr;
HWND gWindow = nullptr;
HANDLE gHandled = nullptr;  // set once a console event has been acted on

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE && gOwner != nullptr) emit gOwner->terminationRequested(SIGTERM);
      return 0;
    case kConsoleEvent:
      if (gOwner != nullptr) emit gOwner->terminationRequested(static_cast<int>(wParam));
      SetEvent(gHandled);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  const bool ending = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
  const int signalNumber = ending ? SIGTERM : SIGINT;
  ResetEvent(gHandled);
  if (PostMessageW(gWindow, kConsoleEvent, static_cast<WPARAM>(signalNumber), 0) && ending) {
    WaitForSingleObject(gHandled, kConsoleWaitMs);
  }
  return TRUE;
}

}  // namespace

struct TerminationSignals::Hooks {
  ATOM windowClass = 0;
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (gOwner != nullptr) return;  // another instance holds the handlers
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = SessionWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  auto hooks = std::make_unique<Hooks>();
  hooks->windowClass = RegisterClassExW(&windowClass);
  if (hooks->windowClass == 0) return;
  // Top-level but never shown: a message-only window would not hear the session's end.
  gWindow = CreateWindowExW(0, kWindowClass, L"Orvanta", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  gHandled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (gWindow == nullptr || gHandled == nullptr) {
    if (gWindow != nullptr) DestroyWindow(gWindow);
    if (gHandled != nullptr) CloseHandle(gHandled);
    gWindow = nullptr;
    gHandled = nullptr;
    UnregisterClassW(kWindowClass, instance);
    return;
  }
  gOwner = this;
  hooks_ = std::move(hooks);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TerminationSignals::~TerminationSignals() {
  if (!hooks_) return;
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  gOwner = nullptr;
  DestroyWindow(gWindow);
  gWindow = nullptr;
  CloseHandle(gHandled);
  gHandled = nullptr;
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
  hooks_.reset();
}

}  // namespace orvanta
