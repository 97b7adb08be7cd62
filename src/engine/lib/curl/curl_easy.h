#pragma once
// Owns one libcurl easy handle and the header lists it points at.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace orvanta::engine {

// A curl_slist that lives as long as the handle using it.
class CurlStringList {
 public:
  CurlStringList() = default;
  explicit CurlStringList(const std::vector<std::string>& items);
  curl_slist* get() const noexcept { return list_.get(); }

 private:
  struct Free {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, Free> list_;
};

class CurlEasy {
 public:
  static constexpr long kMaxRedirects = 5;

  CurlEasy();  // throws std::bad_alloc when libcurl cannot allocate
  CURL* get() const noexcept { return handle_.get(); }

  // What every transfer of ours asks: `url` over http(s) only (redirects too, at most
  // kMaxRedirects), HTTP/1.1, certificates checked, HTTP errors as failures, no signals;
  // through `proxyUrl` (libcurl's form; empty: directly, whatever the environment says).
  void setUpRequest(const std::string& url, int connectTimeoutMs, const std::string& proxyUrl) noexcept;

  template <typename T>
  CURLcode set(CURLoption option, T value) noexcept {
    return curl_easy_setopt(handle_.get(), option, value);
  }

 private:
  struct Cleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Cleanup> handle_;
};

}  // namespace orvanta::engine
