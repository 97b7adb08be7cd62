#include "engine/lib/curl/curl_easy.h"

#include <new>

#include "orvanta/build_config.h"

namespace orvanta::engine {

CurlStringList::CurlStringList(const std::vector<std::string>& items) {
  for (const auto& item : items) {
    curl_slist* grown = curl_slist_append(list_.get(), item.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    // curl_slist_append returns the same head once the list exists.
    if (!list_) list_.reset(grown);
  }
}

CurlEasy::CurlEasy() : handle_(curl_easy_init()) {
  if (!handle_) throw std::bad_alloc();
}

void CurlEasy::setUpRequest(const std::string& url, int connectTimeoutMs, const std::string& proxyUrl) noexcept {
  static const std::string userAgent = std::string("Orvanta/") + build::kVersion;
  CURL* h = handle_.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());  // libcurl copies strings
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
  // HTTP/2 would rewrite the status line; radio servers speak 1.x anyway.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The choice is ours (engine/input/proxy.h), so that the rest of the program takes the same way.
  curl_easy_setopt(h, CURLOPT_PROXY, proxyUrl.c_str());
}

}  // namespace orvanta::engine
