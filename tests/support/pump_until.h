#pragma once
// WaitUntil for Qt tests: the event loop runs between looks, so queued signals, timers,
// network and D-Bus replies arrive while the test waits.
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

#include "wait_until.h"

namespace orvanta::testing {

// What is already posted is delivered before the first look too.
template <typename Predicate>
bool PumpUntil(Predicate&& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return PollUntil(done, limit, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  });
}

}  // namespace orvanta::testing
