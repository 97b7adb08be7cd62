#pragma once
// HistoryWriter: the title history's database on a thread of its own, so the UI never waits
// on the disk.
//
// Threads: the owner's thread queues commands (Add, SetPlayed, Clear) and returns at once;
// the writer thread opens the store (a missing file is made with the first entry), hands the
// entries it read to `opened` (called on the writer thread), then runs the commands in order. The queue is the only shared state, under
// one mutex; the thread sleeps on a condition variable while the queue is empty, so it costs
// nothing while nothing plays. The destructor runs what is queued, then joins.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "history/history_entry.h"
#include "history/history_store.h"

namespace orvanta::history {

class HistoryWriter {
 public:
  struct OpenResult {
    bool ok = false;
    std::vector<HistoryEntry> entries;  // oldest first
    std::string movedAside;             // a damaged database went here
    std::string error;                  // why there is no history this time (ok false)
  };
  using OpenedHandler = std::function<void(OpenResult)>;

  // `limit`: the most entries kept (at least 1). `threadStart` runs first on the new thread
  // (to name it); may be empty.
  HistoryWriter(std::string path, int limit, OpenedHandler opened, std::function<void()> threadStart = {},
                bool makeFolder = false);
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  void Add(const HistoryEntry& entry);
  void SetPlayed(std::int64_t id, std::int64_t playedMs);
  void Clear();
  // Blocks until everything queued so far is written (tests, and the end of the program).
  void Flush();

 private:
  struct Played {
    std::int64_t id;
    std::int64_t ms;
  };
  struct ClearAll {};
  struct Barrier {
    std::promise<void>* done;
  };
  using Command = std::variant<HistoryEntry, Played, ClearAll, Barrier>;

  void Push(Command command);
  void Run(OpenedHandler opened, std::function<void()> threadStart);
  void Execute(Command& command);

  const std::string path_;
  const int limit_;
  const bool makeFolder_;
  HistoryStore store_;  // the writer thread's alone
  bool createLater_ = false;  // no file yet: the first entry makes it (writer thread)
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Command> queue_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace orvanta::history
