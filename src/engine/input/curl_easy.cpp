#include "engine/input/curl_easy.h"

#include <new>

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

}  // namespace orvanta::engine
