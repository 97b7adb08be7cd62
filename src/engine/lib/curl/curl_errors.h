#pragma once
// How a failed HTTP transfer is reported through the engine's error codes
// (the table is documented in docs/engine.md).
#include <curl/curl.h>

#include <string>
#include <string_view>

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

// How a failed transfer ended, for the words the user reads.
struct TransferFailure {
  CURLcode result = CURLE_OK;
  std::string_view statusLine = {};  // of a refused answer ("HTTP/1.1 404 Not Found"), else empty
  long httpStatus = 0;
  bool timedOut = false;     // our own header or stall limit
  bool gotResponse = false;  // the final headers had come
  bool malformed = false;    // oversized header block
  int connectTimeoutMs = 0;
  long osErrno = 0;  // the system's error number of a failed connect, 0 when none
  std::string_view curlText = {};  // libcurl's message for it, may be empty
  std::string_view proxy = {};     // the proxy it went through, shown without password
  long proxyStatus = 0;            // the proxy's answer to CONNECT (0: none)
};

// Why the transfer failed, in plain words: host not found, connection refused, the HTTP
// status and reason, TLS certificate rejected, timed out, ...
std::string DescribeTransferFailure(const TransferFailure& failure);

}  // namespace orvanta::engine
