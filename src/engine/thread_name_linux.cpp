/*
 * Names the calling thread through pthread_setname_np, which refuses longer names than 15
 * characters and leaves the old one.
 */
#include <pthread.h>

#include "engine/thread_name.h"

namespace orvanta::engine {

void NameThisThread(const char* name) noexcept {
  pthread_setname_np(pthread_self(), name);
}

}  // namespace orvanta::engine
