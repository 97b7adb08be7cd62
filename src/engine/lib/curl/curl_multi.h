#pragma once
// Owns one libcurl multi handle with at most one easy handle attached; the easy
// handle is detached before either is cleaned up. perform() is the one transfer loop
// of the engine's downloads.
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta::engine {

class CurlMulti {
 public:
  using Clock = std::chrono::steady_clock;

  // How a transfer run by perform() ended.
  struct Outcome {
    bool done = false;  // libcurl finished it, with `result`; false: `next` ended it first
    CURLcode result = CURLE_OK;
  };

  CurlMulti();  // throws std::bad_alloc
  ~CurlMulti();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  CURLM* get() const noexcept { return handle_.get(); }
  bool attach(CURL* easy) noexcept;
  void detach() noexcept;
  // Safe from any thread: makes a wait inside perform() on the owning thread return at once.
  void wakeup() noexcept { curl_multi_wakeup(handle_.get()); }

  // Runs the attached transfer on the calling thread until libcurl finishes it or `next`
  // ends it. After each round of work (the callbacks run inside it) `next` says until
  // when to wait for activity: nothing ends the transfer, a time already past goes on
  // at once. The wait sleeps in curl_multi_poll, which wakeup() cuts short.
  Outcome perform(const std::function<std::optional<Clock::time_point>()>& next);

 private:
  struct Cleanup {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
  };
  std::unique_ptr<CURLM, Cleanup> handle_;
  CURL* attached_ = nullptr;  // not owned
};

}  // namespace orvanta::engine
