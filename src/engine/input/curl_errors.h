#pragma once
// How a failed HTTP transfer is reported through the engine's error codes
// (the table is documented in docs/engine.md).
#include <curl/curl.h>

namespace orvanta::engine {

// `httpStatus` is the final response's status (0 when none arrived).
int ErrorCodeForTransfer(CURLcode result, long httpStatus) noexcept;

// Whether a transfer of an endless stream that ended this way is worth connecting
// again: drops, resets, refused or timed-out connections and 5xx answers are; TLS
// failures, 4xx answers (the stream is gone or refused) and local errors are not.
// Except a 404 while `notFoundMayHeal`: Icecast answers 404 while a mount's source is
// away (a source or server restart), so shortly after a drop it is retried too.
bool ShouldRetryTransfer(CURLcode result, long httpStatus, bool notFoundMayHeal) noexcept;

// The code for an HTTP error status on its own: 401/403 are refusals, the rest FILEOPEN.
int ErrorCodeForHttpStatus(long httpStatus) noexcept;

}  // namespace orvanta::engine
