/* A Windows program that does nothing but stay on the desktop with one hidden window, as
   the programs of a user's session do: Wine's shell (the desktop and its notification
   area) lives as long as some program uses the desktop. Ends when it is killed. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)previous;
  (void)command;
  (void)show;
  WNDCLASSW windowClass = {0};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"OrvantaTestSession";
  if (RegisterClassW(&windowClass) == 0) return 1;
  if (CreateWindowW(L"OrvantaTestSession", L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL) == NULL) return 1;
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
