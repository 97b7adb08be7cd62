#pragma once
// Fetches one small HTTP(S) resource whole (HLS playlists, segments, keys) into memory.
//
// Threads: get() runs on the caller's thread (the HLS download thread); cancel() may
// come from any thread and wakes a running get() through curl_multi_wakeup. Once
// cancelled, every later get() fails at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/connection_limits.h"
#include "engine/lib/curl/curl_easy.h"
#include "engine/lib/curl/curl_multi.h"

namespace orvanta::engine {

struct FetchResult {
  int error = 0;  // BASS_OK or the engine's code
  CURLcode result = CURLE_OK;
  long httpStatus = 0;
  bool timedOut = false;
  bool cutShort = false;  // FetchWatch ended it: past its deadline, or the output ran dry
  bool tooLarge = false;
  std::string body;
  std::string contentType;
  std::string effectiveUrl;
  std::vector<std::string> headerLines;  // the final response's, without CR LF
};

// Limits of one fetch beyond the stall rule (segments: their time bound, the dry output).
struct FetchWatch {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Asked every `every` while the transfer runs; true ends it.
  std::function<bool()> giveUp;
  std::chrono::milliseconds every{250};
};

class HttpFetcher {
 public:
  // Headers must come within the connect timeout (twice it in all); then no byte for
  // readStallMs fails the transfer.
  explicit HttpFetcher(TimeLimits limits);
  HttpFetcher(const HttpFetcher&) = delete;
  HttpFetcher& operator=(const HttpFetcher&) = delete;

  // A body over `maxBytes` fails with BASS_ERROR_FILEFORM (tooLarge); one that `watch`
  // ends fails with BASS_ERROR_TIMEOUT (timedOut and cutShort).
  FetchResult get(const std::string& url, std::size_t maxBytes, const FetchWatch& watch = {});
  void cancel() noexcept;

 private:
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);

  const TimeLimits limits_;
  CurlEasy easy_;
  CurlStringList requestHeaders_;
  CurlMulti multi_;  // after easy_: detaches it before it is cleaned up
  std::atomic<bool> cancelled_{false};
  // The transfer under way (get()'s thread only).
  FetchResult* current_ = nullptr;
  std::size_t maxBytes_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace orvanta::engine
