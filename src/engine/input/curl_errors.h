#pragma once
// How a failed HTTP transfer is reported through the engine's error codes
// (the table is documented in docs/engine.md).
#include <curl/curl.h>

namespace orvanta::engine {

// `httpStatus` is the final response's status (0 when none arrived).
int ErrorCodeForTransfer(CURLcode result, long httpStatus) noexcept;

// The code for an HTTP error status on its own: 401/403 are refusals, the rest FILEOPEN.
int ErrorCodeForHttpStatus(long httpStatus) noexcept;

}  // namespace orvanta::engine
