/*
 * Drives one easy handle through a multi handle on the calling thread. perform() repeats a round
 * of transfer work, a look for the finished message and a sleep whose end `next` picks. attach()
 * must have succeeded first: with nothing running, perform() returns after one round with done
 * false.
 */
#include "engine/lib/curl/curl_multi.h"

#include <algorithm>
#include <climits>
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

CurlMulti::Outcome CurlMulti::perform(const std::function<std::optional<Clock::time_point>()>& next) {
  Outcome outcome;
  for (;;) {
    int running = 0;
    curl_multi_perform(handle_.get(), &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(handle_.get(), &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        outcome.result = msg->data.result;
        outcome.done = true;
      }
    }
    if (outcome.done || running == 0) return outcome;
    const std::optional<Clock::time_point> until = next();
    if (!until) return outcome;
    const auto now = Clock::now();
    if (*until <= now) continue;
    // One more millisecond: poll's timeout is whole milliseconds and must not end early.
    const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(*until - now).count() + 1;
    // A wait of 2.4 ms is cut to 2 and becomes 3. One beyond INT_MAX ms is capped to fit the int;
    // the loop then just asks `next` again.
    curl_multi_poll(handle_.get(), nullptr, 0, static_cast<int>(std::min<long long>(waitMs, INT_MAX)),
                    nullptr);
  }
}

}  // namespace orvanta::engine
