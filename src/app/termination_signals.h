#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread. The handler only
// writes one byte into a socket pair (the self-pipe trick); the work happens when the event
// loop reads it, so nothing unsafe runs inside the signal handler.
#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace orvanta {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;  // restores the previous handlers
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  void terminationRequested(int signalNumber);

 private:
  void ReadPending();

  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[3] = {};
  bool handlersSet_ = false;
};

}  // namespace orvanta
