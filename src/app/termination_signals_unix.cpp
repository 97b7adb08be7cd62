#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "app/termination_signals.h"

namespace orvanta {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop. One object per process.
int gSignalFds[2] = {-1, -1};

void OnTerminationSignal(int signalNumber) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  // A full pipe means a wake-up is already pending: losing this byte is harmless.
  [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
  errno = savedErrno;
}

}  // namespace

struct TerminationSignals::Hooks {
  QSocketNotifier* notifier = nullptr;
  struct sigaction previous[3] = {};
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (gSignalFds[0] >= 0) return;  // another instance holds the handlers
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gSignalFds) != 0) {
    gSignalFds[0] = gSignalFds[1] = -1;
    return;
  }
  hooks_ = std::make_unique<Hooks>();
  hooks_->notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, this);
  connect(hooks_->notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char bytes[16];
    for (;;) {
      const ssize_t got = ::read(gSignalFds[1], bytes, sizeof bytes);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        break;
      }
      // Several signals before the loop woke up still mean one request.
      emit terminationRequested(bytes[got - 1]);
    }
  });

  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &hooks_->previous[i]);
}

TerminationSignals::~TerminationSignals() {
  if (!hooks_) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &hooks_->previous[i], nullptr);
  delete hooks_->notifier;
  hooks_.reset();
  ::close(gSignalFds[0]);
  ::close(gSignalFds[1]);
  gSignalFds[0] = gSignalFds[1] = -1;
}

}  // namespace orvanta
