#pragma once
// Owns one libcurl multi handle with at most one easy handle attached; the easy
// handle is detached before either is cleaned up.
#include <curl/curl.h>

#include <memory>

namespace orvanta::engine {

class CurlMulti {
 public:
  CurlMulti();  // throws std::bad_alloc
  ~CurlMulti();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  CURLM* get() const noexcept { return handle_.get(); }
  bool attach(CURL* easy) noexcept;
  void detach() noexcept;
  // Safe from any thread: makes a curl_multi_poll on the owning thread return at once.
  void wakeup() noexcept { curl_multi_wakeup(handle_.get()); }

 private:
  struct Cleanup {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
  };
  std::unique_ptr<CURLM, Cleanup> handle_;
  CURL* attached_ = nullptr;  // not owned
};

}  // namespace orvanta::engine
