// Orvanta's entry: one running copy per installation folder, the settings file beside the
// executable (or in the user's configuration folder for a system install), the main window
// (whose creation is the whole start-up), the look, the title and the main loop. Reads no
// command line and no environment of its own (the proxy variables are read where the
// Proxy setting is empty, as every network program does).
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSessionManager>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

#include "app/program_engine.h"
#include "app/termination_signals.h"
#include "directory/client/network_proxy.h"
#include "orvanta/build_config.h"
#include "platform/executable_path.h"
#include "platform/instance_guard.h"
#include "platform/utf_text.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "ui/look/icons.h"
#include "ui/dialogs/notices.h"
#include "ui/dbus/desktop_services.h"
#include "ui/language/language.h"
#include "ui/look/style.h"

namespace orvanta {
namespace {

// Qt's own options for the application object. Wayland gives clients no global window
// positions, and the program stores and restores them: on a Wayland session ask for X11
// through XWayland, with Wayland as the fallback when XWayland is missing. An explicit
// platform choice of the user (QT_QPA_PLATFORM) is left alone.
std::vector<std::string> QtArguments(const char* programName) {
  std::vector<std::string> args = {programName != nullptr ? programName : "Orvanta"};
  const bool explicitPlatform = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                              qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (!explicitPlatform && waylandSession && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    args.insert(args.end(), {"-platform", "xcb;wayland"});
  }
  return args;
}

// The second copy's notice: no owner, the toolkit's default title, warning icon, one OK
// button, text aligned right.
void ShowAlreadyRunning() {
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                  QCoreApplication::translate("orvanta::Program", "Orvanta alredy running from this folder!"),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  box.exec();
}

// What the system would show for an error nobody caught: the process then ends with 1.
void ShowGuardFailure(const std::string& error) {
  QMessageBox box(
      QMessageBox::Critical, QCoreApplication::translate("orvanta::Program", "Application Error"),
      QCoreApplication::translate("orvanta::Program", "The single-instance guard could not be created.\n%1")
          .arg(QString::fromStdString(error)),
      QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// With AutoPlay the window's start-up ends in Play of the stored station: the engine starts
// connecting now, while the window is built, and Play takes that stream over.
void PrepareAutoPlay(AudioEngine& engine, SettingsFile* settings) {
  if (settings == nullptr) return;
  try {
    if (!settings->ReadBool("Orvanta", "AutoPlay", false)) return;
    const std::string url = settings->ReadString("Orvanta", "url", build::kDefaultStationUrl);
    engine.PrepareStream(Utf8ToUtf16(url), kEngineOutputRate);
  } catch (...) {
    // The window reads the same settings and reports what it finds.
  }
}

int Run(int argc, char** argv) {
  std::vector<std::string> qtArgs = QtArguments(argc > 0 ? argv[0] : nullptr);
  std::vector<char*> qtArgv;
  for (std::string& arg : qtArgs) qtArgv.push_back(arg.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArgs.size());
  QApplication app(qtArgc, qtArgv.data());
  // Closing a window only hides it; the program ends through Exit or the session's end.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ApplicationIcon());
  // The system's language until the settings file is read (the second copy's notice uses it).
  InstallTranslations({});

  const std::u16string exePath = ExecutablePath();
  const GuardResult guard = AcquireInstanceGuard(GuardNameFromPath(exePath));
  if (guard.status == GuardStatus::Failed) {
    ShowGuardFailure(guard.error);
    return 1;
  }
  if (guard.status == GuardStatus::AlreadyRunning) {
    ShowAlreadyRunning();
    return 0;
  }

  std::unique_ptr<SettingsFile> settings;
  try {
    const SettingsLocation location = SettingsLocationFor(Utf16ToUtf8(exePath));
    settings = std::make_unique<SettingsFile>(location.path, location.missingFolder);
  } catch (...) {
    // Runs on without stored settings: every access then fails inside its guard.
  }
  if (settings != nullptr) {
    try {
      const std::string language = settings->ReadString("Orvanta", "Language", "");
      if (!language.empty()) InstallTranslations(QString::fromStdString(language));
    } catch (...) {
    }
  }

  // Asked to end before or while the window is being created: remembered, acted on after.
  bool endRequestedEarly = false;
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&endRequestedEarly](int) {
    if (frmMain == nullptr) {
      endRequestedEarly = true;
      return;
    }
    // Stores what the close request stores, then ends the main loop.
    frmMain->EndSessionRequested();
    frmMain->quitRequested = true;
    QCoreApplication::exit(0);
  });
  // The session manager asks before logging out: store and hide; it ends the process after.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) {
    if (frmMain != nullptr) frmMain->EndSessionRequested();
  });

  const std::unique_ptr<AudioEngine> engine = MakeProgramEngine();
  // One proxy for the stream and for everything else, before anything connects.
  std::string proxy;
  try {
    if (settings) proxy = settings->ReadString("Orvanta", "Proxy", "");
  } catch (...) {
  }
  engine->SetProxy(proxy);
  UseProgramProxy(proxy);
  PrepareAutoPlay(*engine, settings.get());
  std::unique_ptr<TfrmMain> mainWindow;
  try {
    mainWindow = std::make_unique<TfrmMain>(*engine, settings.get());
  } catch (const StartupAborted&) {
    return 0;
  }

  ApplyVisualStyle(app);
  SetApplicationTitle(
      QCoreApplication::translate("orvanta::Program", "Orvanta - internet radio client by Morvessa"));
  // Media keys, the desktop's media controls and title notifications; it goes before the window.
  std::unique_ptr<QObject> desktopIntegration = desktop::StartDesktopServices(*mainWindow);

  if (endRequestedEarly) {
    mainWindow->EndSessionRequested();
    mainWindow->quitRequested = true;
  }
  if (!mainWindow->quitRequested) {
    ShowStartWindows(*mainWindow);
    QApplication::exec();
  }

  // The main window's destruction frees the engine; the settings file goes after it.
  desktopIntegration.reset();
  mainWindow.reset();
  settings.reset();
  return 0;
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Each thread that allocates would otherwise get a malloc arena of its own (the UI, the
  // toolkit's, the engine's per stream, the audio thread's); these threads allocate little.
  mallopt(M_ARENA_MAX, 2);
#endif
  return orvanta::Run(argc, argv);
}
