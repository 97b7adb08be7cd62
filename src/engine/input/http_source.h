#pragma once
// Downloads one HTTP/HTTPS/ICY response into a ByteRing.
//
// Threads: run() is the download thread; every other member may be called from any
// thread (the UI thread and the decoder thread read state, stop() comes from the
// owner). The libcurl handles are touched only on the download thread; the others
// reach it through CurlMulti::wakeup() and the ring's condition variables. Shared
// state (headers, metadata, status) is guarded by ThreadedSource's `mutex_`; plain
// flags are atomics.
//
// Back-pressure: when the ring holds `highMark` bytes the write callback pauses the
// transfer; the thread then sleeps on the ring until the level falls to the low mark
// and resumes it. Memory stays at the ring's fixed size.
//
// Reconnect: once streaming, when the connection of an endless response (no
// Content-Length, or an ICY/Icecast stream) drops or stalls, the same thread
// connects again to the same URL after growing waits (none, then base, 2 x base, ...
// up to the longest wait) for at most the policy's limit per outage, and marks a boundary in
// the ring where the new connection's bytes begin. TLS failures and 4xx answers end
// it (a 404 only after ReconnectPolicy::notFoundMs, see ShouldRetryTransfer). While the
// listener has paused, attempts wait for Resume, so a pause of any length never
// uses up the time limit; the same while the network is down. reconnectNow() ends a
// wait at once, or drops a playing connection for a new one (the network came back on
// another route: the old one is most likely dead). The waits are ThreadedSource's, so stop() ends them at once.
//
// Stopping: requestStop() marks the stop before anything is woken, so a transfer that
// a woken wait ends is never taken for a drop; once marked, no connection is made.
//
// Until the format is known (setStreaming) the transfer also ends at `openDeadline`,
// however slowly the server keeps sending: creation never waits without limit.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/dry_output.h"
#include "engine/input/http_headers.h"
#include "engine/input/icy_metadata.h"
#include "engine/input/threaded_source.h"
#include "engine/lib/curl/curl_easy.h"
#include "engine/lib/curl/curl_multi.h"

namespace orvanta::engine {

class HttpSource final : public ThreadedSource {
 public:
  // Starts the download thread at once. The ring must outlive the source.
  HttpSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings);
  ~HttpSource() override;

  // Blocks until the final response's headers are in (BASS_OK) or the transfer failed
  // first (its error code).
  int waitForHeaders() override;

  // The final response's status line and header lines as received, without CR LF.
  std::vector<std::string> headerLines() const override;
  bool isIcyResponse() const override;
  std::string contentType() const override;
  std::size_t metaint() const;
  std::optional<int> icyBitrateKbps() const override;
  // The last metadata block received, empty when none came.
  std::string lastMetadata() const override;
  bool hasIcyMetadata() const override { return metaint() > 0; }

  // BASS_OK, or the error that ended the transfer (also after the headers came).
  int error() const override;
  // Why the transfer failed, in plain words; empty while it has not failed.
  std::string failureReason() const override;

 private:
  // How one connection ended.
  struct TransferEnd {
    int error = 0;  // engine error code, BASS_OK for a clean end
    CURLcode result = CURLE_OK;
    long httpStatus = 0;
    bool timedOut = false;     // our own stall or header limit
    bool malformed = false;    // oversized header block
    bool gotResponse = false;  // the final headers came
    bool endless = false;      // ... and announced no length (or ICY)
    bool delivered = false;    // body bytes came on this connection
    long osErrno = 0;          // of a failed connect
    std::optional<Clock::time_point> responseAt;
    bool refilled = false;  // brought at least a full buffer (highMark) of audio
    bool restarted = false;  // ended by reconnectNow()
    long connectStatus = 0;  // a proxy's answer to CONNECT, 0 when none
  };

  void run() override;
  void wakeTransfer() noexcept override { multi_.wakeup(); }
  TransferEnd transfer();
  bool shouldReconnect(const TransferEnd& end, bool notFoundMayHeal) const;
  // The next round's wait for activity, nothing to end the transfer (`timedOut` tells why).
  std::optional<Clock::time_point> nextWait(Clock::time_point headerDeadline, bool& timedOut);
  bool setUpTransfer();  // false: the proxy setting cannot be used
  std::size_t onHeader(const char* data, std::size_t size);
  std::size_t onBody(const char* data, std::size_t size);
  void finishHeaders();
  void finishTransfer(int error, std::string reason = {});
  std::string describe(const TransferEnd& end) const;
  bool stopping() const { return stopRequested() || ring_.aborted(); }
  bool starving(Clock::time_point now);
  std::size_t lowMark() const noexcept { return highMark_.load() * 3 / 4; }

  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);

  // Download thread only.
  CurlEasy easy_;
  CurlStringList requestHeaders_;
  CurlStringList icyAliases_;
  CurlMulti multi_;  // declared after easy_: detaches it before it is cleaned up
  std::optional<IcyMetadataStripper> stripper_;
  HeaderBlock pending_;  // the response being received
  bool headerOverflow_ = false;
  std::string refusedStatusLine_;  // the status line of a 4xx/5xx answer
  char curlError_[CURL_ERROR_SIZE] = {};
  bool paused_ = false;
  bool restarted_ = false;  // reconnectNow() ended this connection
  std::string shownProxy_;  // the proxy in use, without its password (for the reasons)
  bool responseStarted_ = false;  // the current connection's final headers came
  bool endless_ = false;          // ... without a length (or as ICY)
  std::optional<Clock::time_point> responseAt_;
  std::uint64_t connectionBytes_ = 0;  // audio bytes this connection brought
  int responses_ = 0;                  // final responses so far; after the first each marks a boundary
  Clock::time_point lastActivity_;
  // Whether this connection's bytes leave the output silent (the stall rules).
  DryOutput dryOutput_;

  // Guarded by mutex_.
  bool headersDone_ = false;
  bool ended_ = false;
  int error_ = 0;
  std::string reason_;
  std::vector<std::string> headerLines_;
  bool icy_ = false;
  std::string contentType_;
  std::size_t metaint_ = 0;
  std::optional<int> icyBitrate_;
  std::string lastMeta_;
};

}  // namespace orvanta::engine
