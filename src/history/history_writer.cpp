/*
 * Turns calls into queued commands and runs them one by one on a writer thread. Push appends under
 * the mutex and wakes Run, which opens the database first and then hands each command to Execute.
 * Database errors stay on that thread: one from the opening goes to the handler as text, later
 * ones are dropped, so callers get no result back.
 */
#include "history/history_writer.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <future>
#include <utility>

namespace orvanta::history {

HistoryWriter::HistoryWriter(std::string path, int limit, OpenedHandler opened, std::function<void()> threadStart,
                             bool makeFolder)
    : path_(std::move(path)), limit_(std::max(limit, 1)), makeFolder_(makeFolder) {
  // Started in the body, when the members that Run uses have been constructed.
  thread_ = std::thread([this, opened = std::move(opened), threadStart = std::move(threadStart)]() mutable {
    Run(std::move(opened), std::move(threadStart));
  });
}

HistoryWriter::~HistoryWriter() {
  {
    // Set under the mutex, so the change cannot fall between the writer's check of the condition
    // and its going to sleep, where the wake-up would be lost.
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryWriter::Push(Command command) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(command));
  }
  wake_.notify_one();
}

void HistoryWriter::Add(const HistoryEntry& entry) {
  Push(entry);
}

void HistoryWriter::SetPlayed(std::int64_t id, std::int64_t playedMs) {
  Push(Played{id, playedMs});
}

void HistoryWriter::Clear() {
  Push(ClearAll{});
}

void HistoryWriter::Flush() {
  std::promise<void> done;
  std::future<void> written = done.get_future();
  // The command carries a pointer to the promise on this stack; the wait below holds the frame
  // until the writer reaches the barrier, after everything queued before it.
  Push(Barrier{&done});
  written.wait();
}

void HistoryWriter::Run(OpenedHandler opened, std::function<void()> threadStart) {
  if (threadStart) threadStart();
  OpenResult result;
  std::error_code missing;
  const std::u8string path8(path_.begin(), path_.end());
  if (!std::filesystem::exists(std::filesystem::path(path8), missing)) {
    // Made with the first title: a program that never plays leaves no empty database.
    createLater_ = true;
    result.ok = true;
  } else {
    try {
      HistoryStore::Opened read = store_.Open(path_, makeFolder_);
      result.ok = true;
      result.entries = std::move(read.entries);
      result.movedAside = std::move(read.movedAside);
    } catch (const std::exception& error) {
      result.error = error.what();
    }
  }
  // Called without the mutex held, so the handler may queue commands itself. Those queued during
  // the opening wait until it returns.
  if (opened) opened(std::move(result));

  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and everything is written
    Command command = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while the command runs, so Push does not wait for the disk.
    lock.unlock();
    Execute(command);
    lock.lock();
  }
}

void HistoryWriter::Execute(Command& command) {
  // Answered before the store is looked at, so Flush returns even when there is no database.
  if (auto* barrier = std::get_if<Barrier>(&command)) {
    barrier->done->set_value();
    return;
  }
  if (!store_.IsOpen() && createLater_ && std::holds_alternative<HistoryEntry>(command)) {
    // Cleared before the attempt, so a failed opening is not repeated with every title.
    createLater_ = false;
    try {
      store_.Open(path_, makeFolder_);
    } catch (const std::exception&) {
      // No place for it: no history this time.
    }
  }
  if (!store_.IsOpen()) return;  // no history this time: the commands go nowhere
  try {
    if (auto* entry = std::get_if<HistoryEntry>(&command)) {
      store_.Add(*entry);
      // Trimming after each insert holds the limit: with a limit of 3, adding id 4 to 1, 2 and 3
      // deletes id 1.
      store_.Trim(limit_);
    } else if (auto* played = std::get_if<Played>(&command)) {
      store_.SetPlayed(played->id, played->ms);
    } else if (std::holds_alternative<ClearAll>(command)) {
      store_.Clear();
    }
  } catch (const std::exception&) {
    // A full disk loses this entry, not the program; the next write tries again.
  }
}

}  // namespace orvanta::history
