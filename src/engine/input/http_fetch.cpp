/*
 * Downloads one resource into memory with libcurl and blocks the caller until the transfer ends or
 * a limit stops it. get() prepares the reused easy handle, points current_ at its local result and
 * lets multi_ drive the transfer, while the two callbacks fill that result. The function handed to
 * perform() answers with the next deadline, or with nothing to give the transfer up. cancel() sets
 * a flag that all of these check and that nothing here clears, so a cancelled fetcher stays
 * cancelled.
 */
#include "engine/input/http_fetch.h"

#include "engine/input/proxy.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "engine/errors.h"
#include "engine/lib/curl/curl_errors.h"

namespace orvanta::engine {
namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // The casts are needed: tolower() is undefined for a negative char, which bytes from
           // 0x80 up can be.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

HttpFetcher::HttpFetcher(TimeLimits limits) : limits_(limits) {}

void HttpFetcher::cancel() noexcept {
  // Set before the wakeup, so that a get() roused by it finds the flag.
  cancelled_.store(true);
  multi_.wakeup();
}

FetchResult HttpFetcher::get(const std::string& url, std::size_t maxBytes, const FetchWatch& watch) {
  using Clock = std::chrono::steady_clock;
  FetchResult out;
  if (cancelled_.load()) {
    out.error = BASS_OK;
    return out;
  }
  const ProxyChoice proxy = ChooseProxy(url, limits_.proxy);
  if (proxy.settingInvalid) {
    out.error = BASS_ERROR_FILEOPEN;  // never around a proxy the user asked for
    return out;
  }
  CURL* h = easy_.get();
  // Drops the options of the fetch before, so everything this one needs must be set again below.
  curl_easy_reset(h);
  easy_.setUpRequest(url, limits_.connectTimeoutMs, proxy.proxy ? ProxyUrlWithCredentials(*proxy.proxy) : "");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpFetcher::HeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpFetcher::WriteCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  // The callbacks write through this pointer to a local, so every way out from here must null it
  // first.
  current_ = &out;
  maxBytes_ = maxBytes;
  if (!multi_.attach(h)) {
    current_ = nullptr;
    out.error = BASS_ERROR_MEM;
    return out;
  }
  lastActivity_ = Clock::now();
  const auto headerDeadline = lastActivity_ + std::chrono::milliseconds(2 * limits_.connectTimeoutMs);
  const CurlMulti::Outcome outcome = multi_.perform([&]() -> std::optional<Clock::time_point> {
    if (cancelled_.load()) return std::nullopt;
    // The first stored header line switches the silence limit from the connect timeout to the read
    // stall limit.
    const bool headersIn = !out.headerLines.empty();
    auto deadline =
        lastActivity_ + std::chrono::milliseconds(headersIn ? limits_.readStallMs : limits_.connectTimeoutMs);
    if (!headersIn) deadline = std::min(deadline, headerDeadline);
    const auto now = Clock::now();
    // Tested before the watch: a fetch past both limits is reported as stalled, without cutShort.
    if (now >= deadline) {
      out.timedOut = true;
      return std::nullopt;
    }
    if (now >= watch.deadline || (watch.giveUp && watch.giveUp())) {
      out.timedOut = true;
      out.cutShort = true;
      return std::nullopt;
    }
    deadline = std::min(deadline, watch.deadline);
    // Keeps giveUp asked even when no byte arrives: with `every` at 250 ms, the next deadline is
    // never further off than that.
    if (watch.giveUp) deadline = std::min(deadline, now + watch.every);
    return deadline;
  });
  const bool done = outcome.done;
  const CURLcode result = outcome.result;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.httpStatus);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    out.effectiveUrl = effective;
  } else {
    out.effectiveUrl = url;
  }
  multi_.detach();
  current_ = nullptr;
  out.result = result;
  // The order matters. A callback that returns 0 makes libcurl report a write error, so the flags
  // that tell the real cause are looked at before the result.
  if (cancelled_.load()) {
    out.error = BASS_OK;  // our own stop; the caller checks for it
  } else if (out.tooLarge) {
    out.error = BASS_ERROR_FILEFORM;
  } else if (out.timedOut) {
    out.error = BASS_ERROR_TIMEOUT;
  } else if (!done) {
    out.error = BASS_ERROR_FILEOPEN;
  } else if (result != CURLE_OK) {
    out.error =
        result == CURLE_WRITE_ERROR ? BASS_ERROR_FILEOPEN : ErrorCodeForTransfer(result, out.httpStatus);
  }
  return out;
}

std::size_t HttpFetcher::HeaderCallback(char* data, std::size_t size, std::size_t count, void* self) {
  auto& f = *static_cast<HttpFetcher*>(self);
  const std::size_t bytes = size * count;
  if (f.cancelled_.load() || f.current_ == nullptr) return 0;
  f.lastActivity_ = std::chrono::steady_clock::now();
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto& lines = f.current_->headerLines;
  if (StartsWithNoCase(line, "HTTP/")) {
    lines.clear();  // the response after a redirect replaces the last
    f.current_->contentType.clear();
  }
  std::size_t total = bytes;
  // The stored lines lost their line ends, hence 2 more for each.
  for (const auto& l : lines) total += l.size() + 2;
  if (total > kMaxHeaderBytes) return 0;
  if (line.empty()) return bytes;
  if (StartsWithNoCase(line, "Content-Type:")) {
    std::string_view v = line.substr(13);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    f.current_->contentType = std::string(v);
  }
  lines.emplace_back(line);
  return bytes;
}

std::size_t HttpFetcher::WriteCallback(char* data, std::size_t size, std::size_t count, void* self) {
  auto& f = *static_cast<HttpFetcher*>(self);
  const std::size_t bytes = size * count;
  if (f.cancelled_.load() || f.current_ == nullptr) return 0;
  f.lastActivity_ = std::chrono::steady_clock::now();
  // Tested before appending, so the body never outgrows the limit: with 60 of 100 bytes held, 40
  // more fit and 41 end the transfer.
  if (f.current_->body.size() + bytes > f.maxBytes_) {
    f.current_->tooLarge = true;
    return 0;
  }
  f.current_->body.append(data, bytes);
  return bytes;
}

}  // namespace orvanta::engine
