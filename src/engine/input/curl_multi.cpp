/*
 * Tracks the attached easy handle in `attached_`, set only once curl accepts it, so after a failed
 * attach() nothing is attached and a repeated detach() does nothing.
 */
#include "engine/input/curl_multi.h"

#include <new>

namespace orvanta::engine {

CurlMulti::CurlMulti() : handle_(curl_multi_init()) {
  if (!handle_) throw std::bad_alloc();
}

CurlMulti::~CurlMulti() {
  detach();
}

bool CurlMulti::attach(CURL* easy) noexcept {
  detach();
  if (curl_multi_add_handle(handle_.get(), easy) != CURLM_OK) return false;
  attached_ = easy;
  return true;
}

void CurlMulti::detach() noexcept {
  if (attached_ != nullptr) curl_multi_remove_handle(handle_.get(), attached_);
  attached_ = nullptr;
}

}  // namespace orvanta::engine
