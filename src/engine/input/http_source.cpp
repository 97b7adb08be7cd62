#include "engine/input/http_source.h"

#include <algorithm>
#include <new>

#include "engine/errors.h"
#include "engine/input/playlist.h"
#include "engine/input/proxy.h"
#include "engine/lib/curl/curl_errors.h"
#include "engine/thread_name.h"

namespace orvanta::engine {
namespace {

// A connection that delivered for this long, or brought a full buffer of audio, was no
// flapping server: the next drop starts a new outage (prompt first retry, full time
// limit). Without the second rule, restarts a few seconds apart (each connection
// between them played, but for less than 10 s) piled up into one outage whose waits
// grew to 16 and 30 s: over 20 s of silence after the server was back.
constexpr auto kSteadyConnection = std::chrono::seconds(10);
// Once the ring has run dry while playing, the listener hears silence. A connection
// that then brings nothing for this long is taken for half-open and dropped, rather than
// waiting out the whole stall limit. Whether the bytes that do come play (a trickle, or
// a fast stream that decodes to nothing) DryOutput judges on the output.
constexpr auto kDryStall = DryOutput::kWindow;
constexpr auto kDryCheck = DryOutput::kCheck;
// The ring counts as dry below this: the decoder takes every byte as it comes, so a
// trickle keeps the level near zero, not at a steady zero.
constexpr std::size_t kDryBytes = 4096;

// Failures that say the server could not be reached at all (down, restarting, no network).
bool IsUnreachable(CURLcode result, bool timedOut) {
  return timedOut || result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST ||
         result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

HttpSource::HttpSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings)
    : ThreadedSource(std::move(url), ring, highMark, std::move(settings)),
      requestHeaders_({"Icy-MetaData: 1"}),
      // libcurl takes these status lines for HTTP/1.0 200; "ICY 404" stays an error.
      icyAliases_({"ICY 200 OK"}) {
  start();
}

HttpSource::~HttpSource() {
  stop();
}

int HttpSource::waitForHeaders() {
  std::unique_lock lock(mutex_);
  headersCv_.wait(lock, [&] { return headersDone_ || ended_; });
  if (headersDone_) return BASS_OK;
  return error_ != BASS_OK ? error_ : BASS_ERROR_FILEOPEN;
}

std::vector<std::string> HttpSource::headerLines() const {
  std::lock_guard lock(mutex_);
  return headerLines_;
}

bool HttpSource::isIcyResponse() const {
  std::lock_guard lock(mutex_);
  return icy_;
}

std::string HttpSource::contentType() const {
  std::lock_guard lock(mutex_);
  return contentType_;
}

std::size_t HttpSource::metaint() const {
  std::lock_guard lock(mutex_);
  return metaint_;
}

std::optional<int> HttpSource::icyBitrateKbps() const {
  std::lock_guard lock(mutex_);
  return icyBitrate_;
}

std::string HttpSource::lastMetadata() const {
  std::lock_guard lock(mutex_);
  return lastMeta_;
}

int HttpSource::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string HttpSource::failureReason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

bool HttpSource::setUpTransfer() {
  const ProxyChoice proxy = ChooseProxy(url_, settings_.limits.proxy);
  // Never around a proxy the user asked for.
  if (proxy.settingInvalid) return false;
  if (proxy.proxy) shownProxy_ = ShownProxy(*proxy.proxy);
  easy_.setUpRequest(url_, settings_.limits.connectTimeoutMs, proxy.proxy ? ProxyUrlWithCredentials(*proxy.proxy) : "");
  CURL* h = easy_.get();
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, requestHeaders_.get());
  curl_easy_setopt(h, CURLOPT_HTTP200ALIASES, icyAliases_.get());
  curl_easy_setopt(h, CURLOPT_HTTP09_ALLOWED, 0L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpSource::HeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpSource::WriteCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError_);
  return true;
}

void HttpSource::run() {
  NameThisThread("orv-download");
  if (!setUpTransfer()) {
    return finishTransfer(BASS_ERROR_FILEOPEN,
                          "The Proxy setting is not a proxy address (http://host:port or socks5h://host:port).");
  }
  bool inOutage = false;
  int attempts = 0;  // reconnect attempts in this outage
  Clock::time_point outageStart;
  bool serverWasDown = false;  // this outage saw the server unreachable
  for (;;) {
    const TransferEnd end = transfer();
    // Our own stop is no failure, and never a reason to connect again.
    if (stopping()) return finishTransfer(BASS_OK);
    const auto now = Clock::now();
    if (end.restarted) {
      // Asked to connect afresh: a new outage whose first attempt goes at once (or as
      // soon as the network and the listener allow).
      inOutage = true;
      attempts = 1;
      outageStart = now;
      serverWasDown = false;
      link_.store(kReconnecting);
      bool wasHeld = false;
      if (!waitWhileHeld(wasHeld) || stopping()) return finishTransfer(BASS_OK);
      if (wasHeld) outageStart = Clock::now();
      continue;
    }
    // A connection that played for a while ends the outage before it: the next drop
    // starts again with a prompt retry.
    if (!inOutage || end.refilled || (end.responseAt && now - *end.responseAt >= kSteadyConnection)) {
      inOutage = true;
      attempts = 0;
      outageStart = now;
      serverWasDown = false;
    }
    const auto& policy = settings_.reconnect;
    const bool notFoundMayHeal =
        serverWasDown || now - outageStart < std::chrono::milliseconds(policy.notFoundMs);
    if (!shouldReconnect(end, notFoundMayHeal)) return finishTransfer(end.error, describe(end));
    serverWasDown = serverWasDown || (!end.gotResponse && IsUnreachable(end.result, end.timedOut));
    // The first attempt goes at once (the buffer still plays); then the waits grow.
    std::chrono::milliseconds wait = policy.waitBefore(attempts);
    // A server that could not be reached is most likely restarting: while the outage
    // is young, ask every 2 x base rather than 4, 8, 16 s later (each attempt is one
    // refused connection, or one 404 from a server whose source is not back yet).
    if (attempts > 0 && serverWasDown && now - outageStart < std::chrono::milliseconds(policy.notFoundMs)) {
      wait = std::min(wait, 2 * policy.base());
    }
    if (!policy.allows(outageStart, now + wait)) {
      return finishTransfer(end.error, describe(end));
    }
    link_.store(kReconnecting);
    ++attempts;
    bool wasHeld = false;
    if (!sleepFor(wait) || !waitWhileHeld(wasHeld) || stopping()) return finishTransfer(BASS_OK);
    if (wasHeld) {
      // The listener comes back: a fresh start, at once and with the whole time limit.
      attempts = 1;
      outageStart = Clock::now();
      serverWasDown = false;
    }
  }
}

bool HttpSource::shouldReconnect(const TransferEnd& end, bool notFoundMayHeal) const {
  if (!settings_.reconnect.enabled()) return false;
  // Before the format is known a failure is the creation's error, not a drop; but a
  // station that answered, sent audio and then cut off (a server that sends a burst and
  // closes) dropped like any later connection. A list is read to its end, never again.
  // Past the creation's time limit the creation has failed: no connection follows.
  if (!streaming_.load() && Clock::now() >= settings_.openDeadline) return false;
  if (!streaming_.load() && !(end.gotResponse && end.endless && end.delivered &&
                              GuessPlaylist(contentType(), url_) == PlaylistGuess::kNotPlaylist)) {
    return false;
  }
  if (end.malformed || end.error == BASS_ERROR_MEM) return false;
  // A response with a known length that was all received has simply ended.
  if (end.gotResponse && !end.endless) return false;
  if (end.timedOut) return true;
  return ShouldRetryTransfer(end.result, end.httpStatus, notFoundMayHeal);
}

HttpSource::TransferEnd HttpSource::transfer() {
  TransferEnd end;
  stripper_.reset();  // until this connection's final headers say how to cut it
  pending_.clear();
  refusedStatusLine_.clear();
  curlError_[0] = '\0';
  headerOverflow_ = false;
  paused_ = false;
  restarted_ = false;
  responseStarted_ = false;
  endless_ = false;
  responseAt_.reset();
  connectionBytes_ = 0;
  dryOutput_.clear();
  if (stopping()) return end;  // a stopped source makes no connection
  if (!multi_.attach(easy_.get())) {
    end.error = BASS_ERROR_MEM;
    return end;
  }
  lastActivity_ = Clock::now();
  const std::uint64_t bytesBefore = downloaded_.load();
  const auto headerDeadline =
      lastActivity_ + std::chrono::milliseconds(2 * settings_.limits.connectTimeoutMs);
  bool timedOut = false;
  const CurlMulti::Outcome outcome = multi_.perform([&] { return nextWait(headerDeadline, timedOut); });
  const bool done = outcome.done;
  const CURLcode result = outcome.result;

  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(easy_.get(), CURLINFO_OS_ERRNO, &end.osErrno);
  curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &end.connectStatus);
  multi_.detach();
  // libcurl refuses a single header line over its own limit as "out of memory": an
  // oversized head is the server's fault, like our own limit on the whole block.
  if (!responseStarted_ && done && result == CURLE_OUT_OF_MEMORY) headerOverflow_ = true;
  end.result = result;
  end.httpStatus = status;
  end.timedOut = timedOut;
  end.malformed = headerOverflow_;
  end.gotResponse = responseStarted_;
  end.endless = endless_;
  end.delivered = downloaded_.load() != bytesBefore;
  end.responseAt = responseAt_;
  end.refilled = connectionBytes_ >= highMark_.load();
  end.restarted = restarted_;
  if (stopping()) {
    end.error = BASS_OK;
  } else if (restarted_) {
    end.error = BASS_OK;
  } else if (timedOut) {
    end.error = BASS_ERROR_TIMEOUT;
  } else if (headerOverflow_) {
    end.error = BASS_ERROR_FILEOPEN;
  } else if (done && result != CURLE_OK && result != CURLE_WRITE_ERROR) {
    end.error = ErrorCodeForTransfer(result, status);
  } else if (done && result == CURLE_WRITE_ERROR) {
    end.error = BASS_ERROR_FILEOPEN;
  }
  return end;
}

std::optional<HttpSource::Clock::time_point> HttpSource::nextWait(Clock::time_point headerDeadline,
                                                                  bool& timedOut) {
  if (stopping()) return std::nullopt;
  if (paused_) {
    // Back-pressure: sleep until the decoder has made room (or the stream is stopped).
    if (!ring_.waitForLevelAtMost(lowMark()) || stopping()) return std::nullopt;
    paused_ = false;  // before resuming: libcurl may deliver the held data right here
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
    lastActivity_ = Clock::now();
    dryOutput_.clear();               // the pause was no shortfall of the server's
    return Clock::time_point::min();  // on at once
  }
  const auto now = Clock::now();
  // Until this connection's headers are in, a silent server gets the connect timeout.
  const bool streaming = streaming_.load();
  const bool live = streaming && responseStarted_;
  // Only a playing connection is dropped for a new one; a request that comes while this
  // connection is still being made is answered by it (the network's return releases a
  // held stream and asks for a new connection at the same moment: one connection, not two).
  if (takeReconnectRequest() && live && settings_.reconnect.enabled()) {
    restarted_ = true;
    return std::nullopt;
  }
  const auto stallLimit =
      live ? std::chrono::milliseconds(settings_.limits.readStallMs) : settings_.limits.firstByte();
  auto deadline = lastActivity_ + stallLimit;
  if (!responseStarted_) deadline = std::min(deadline, headerDeadline);
  // Creation has a limit of its own that no trickle of bytes extends.
  if (!streaming) deadline = std::min(deadline, settings_.openDeadline);
  if (live) {
    if (starving(now)) {
      timedOut = true;
      return std::nullopt;
    }
    deadline = std::min(deadline, dryOutput_.watching() || now - lastActivity_ >= kDryStall
                                      ? now + kDryCheck
                                      : lastActivity_ + kDryStall);
  }
  if (now >= deadline) {
    timedOut = true;
    return std::nullopt;
  }
  return deadline;
}

bool HttpSource::starving(Clock::time_point now) {
  // Nothing at all for a while and the ring dry: a half-open connection.
  if (ring_.level() < std::min(kDryBytes, lowMark()) && now - lastActivity_ >= kDryStall) return true;
  // Judged on the output, whatever the ring holds right after a write: bytes that keep
  // coming yet leave the output silent are far too few, or nothing that decodes.
  return settings_.silenceMs && dryOutput_.starved(now, settings_.silenceMs());
}

std::string HttpSource::describe(const TransferEnd& end) const {
  TransferFailure failure;
  failure.result = end.result;
  failure.statusLine = refusedStatusLine_;
  failure.httpStatus = end.httpStatus;
  failure.timedOut = end.timedOut;
  failure.gotResponse = end.gotResponse;
  failure.malformed = end.malformed;
  failure.connectTimeoutMs = settings_.limits.connectTimeoutMs;
  failure.osErrno = end.osErrno;
  failure.curlText = curlError_;
  failure.proxy = shownProxy_;
  failure.proxyStatus = end.connectStatus;
  std::string reason = DescribeTransferFailure(failure);
  // The details name the way the connection took; never the proxy's password.
  if (!shownProxy_.empty() && reason.find(shownProxy_) == std::string::npos) reason += " Proxy: " + shownProxy_ + ".";
  return reason;
}

void HttpSource::finishTransfer(int error, std::string reason) {
  link_.store(kEnded);
  {
    // Before the ring says "end": whoever it wakes may ask why.
    std::lock_guard lock(mutex_);
    ended_ = true;
    error_ = error;
    if (error != BASS_OK) reason_ = std::move(reason);
  }
  ring_.finish();
  headersCv_.notify_all();
}

std::size_t HttpSource::HeaderCallback(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpSource*>(self)->onHeader(data, size * count);
}

std::size_t HttpSource::WriteCallback(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpSource*>(self)->onBody(data, size * count);
}

std::size_t HttpSource::onHeader(const char* data, std::size_t size) {
  if (stopping()) return 0;
  lastActivity_ = Clock::now();
  switch (pending_.add(std::string_view(data, size))) {
    case HeaderBlock::Line::kTooLarge:
      headerOverflow_ = true;
      return 0;  // aborts the transfer
    case HeaderBlock::Line::kHeader:
      return size;
    case HeaderBlock::Line::kEnd:
      break;
  }
  // End of one response's header block: decide whether it is the final one.
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  const auto& lines = pending_.lines();
  const bool hasLocation = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return HeaderValue(l, "Location").has_value();
  });
  if (status / 100 == 1 || (status / 100 == 3 && hasLocation)) return size;
  if (status >= 400) {
    if (!lines.empty()) refusedStatusLine_ = lines.front();
    return size;  // libcurl fails the transfer itself
  }
  finishHeaders();
  return size;
}

void HttpSource::finishHeaders() {
  const ResponseHead head = ReadResponseHead(pending_.lines());
  stripper_.emplace(head.metaint);
  responseStarted_ = true;
  responseAt_ = Clock::now();
  endless_ = head.endless();
  if (responses_++ > 0) {
    // A reconnect: the decoder starts afresh where this connection's bytes begin.
    ring_.markBoundary();
    reconnects_.fetch_add(1);
    link_.store(kConnected);
  }
  {
    std::lock_guard lock(mutex_);
    headerLines_ = pending_.lines();
    icy_ = head.icyStatus;
    contentType_ = head.contentType;
    metaint_ = head.metaint;
    icyBitrate_ = head.bitrateKbps;
    headersDone_ = true;
  }
  headersCv_.notify_all();
}

std::size_t HttpSource::onBody(const char* data, std::size_t size) {
  if (stopping()) return 0;
  if (!stripper_) return size;  // body of a response we do not use
  const std::size_t high = highMark_.load();
  const std::size_t level = ring_.level();
  if (level >= high || size > ring_.capacity() - level) {
    if (level >= high) markFull();
    if (size > ring_.capacity()) return 0;  // cannot ever fit; libcurl keeps chunks far smaller
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  lastActivity_ = Clock::now();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data), size);
  stripper_->feed(
      bytes,
      [&](std::span<const std::uint8_t> audio) {
        ring_.write(audio);
        downloaded_.fetch_add(audio.size());
        connectionBytes_ += audio.size();
      },
      [&](std::string block) {
        std::lock_guard lock(mutex_);
        lastMeta_ = std::move(block);
      });
  if (ring_.level() >= high) markFull();
  return size;
}

}  // namespace orvanta::engine
