#pragma once
// Turns the system's requests to end the program into one Qt signal on the main thread, so
// that the settings are stored as the close request stores them. What counts as such a
// request, and how it is caught, is the platform's (termination_signals_<platform>.cpp):
// on Linux SIGTERM, SIGINT and SIGHUP through the self-pipe trick; on Windows the end of the
// session (WM_QUERYENDSESSION, WM_ENDSESSION) and the console's control events.
#include <QObject>
#include <memory>

namespace orvanta {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;  // restores the previous handlers
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool installed() const { return hooks_ != nullptr; }

 signals:
  // The number is the signal's (SIGTERM for the end of a Windows session or console).
  void terminationRequested(int signalNumber);

 private:
  struct Hooks;  // the platform's handlers
  std::unique_ptr<Hooks> hooks_;
};

}  // namespace orvanta
