#pragma once
// The time limits of a connection and the reconnect policy of a stream: stated once here,
// passed whole from EngineOptions through the stream down to its source.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace orvanta::engine {

struct TimeLimits {
  // BASS_CONFIG_NET_TIMEOUT; also the limit for response headers that never come (twice this).
  static constexpr int kDefaultConnectTimeoutMs = 5000;
  int connectTimeoutMs = kDefaultConnectTimeoutMs;
  // Until the format is known, no byte for this long ends the transfer with
  // BASS_ERROR_TIMEOUT (0: connectTimeoutMs).
  int firstByteTimeoutMs = 0;
  // However the server trickles, creation ends this long after each connection began if
  // the format (or a station list) is not known by then.
  int openTimeoutMs = 10000;
  // No byte for this long from a server that is streaming: the connection is dead.
  int readStallMs = 6000;
  // The proxy setting travels with the limits: every connection needs both. Empty: the
  // proxy environment variables (engine/input/proxy.h decides per address).
  std::string proxy;

  bool operator==(const TimeLimits&) const = default;

  std::chrono::milliseconds firstByte() const noexcept {
    return std::chrono::milliseconds(firstByteTimeoutMs > 0 ? firstByteTimeoutMs : connectTimeoutMs);
  }
};

// Reconnecting a dropped endless stream: the first attempt of an outage goes at once,
// then the waits start at baseMs and double up to maxWaitMs; an outage longer than
// limitMs ends the stream.
struct ReconnectPolicy {
  int baseMs = 1000;
  int maxWaitMs = 30000;
  int limitMs = 300000;  // 0: never reconnect
  // Icecast answers 404 while a mount's source is away (a source or server restart):
  // a 404 this soon after a drop (or after the server was unreachable) is retried; any
  // other 4xx, or a later 404, ends the stream.
  int notFoundMs = 20000;

  bool operator==(const ReconnectPolicy&) const = default;

  bool enabled() const noexcept { return limitMs > 0; }
  std::chrono::milliseconds base() const noexcept { return std::chrono::milliseconds(std::max(baseMs, 1)); }
  // The wait before attempt `attempt` of an outage, counted from 0: none, base, 2 x base ...
  std::chrono::milliseconds waitBefore(int attempt) const noexcept {
    if (attempt <= 0) return std::chrono::milliseconds(0);
    const long long shifted = base().count() << std::min(attempt - 1, 20);
    return std::chrono::milliseconds(std::min<long long>(shifted, maxWaitMs));
  }
  // Whether an outage that began at `start` may still make an attempt at `attemptAt`.
  template <typename TimePoint>
  bool allows(TimePoint start, TimePoint attemptAt) const noexcept {
    return attemptAt - start <= std::chrono::milliseconds(limitMs);
  }
};

// What a stream hands its source (HTTP/ICY or HLS).
struct SourceSettings {
  TimeLimits limits{};
  ReconnectPolicy reconnect{};
  // Before the format is known the transfer ends here whatever arrives (max: never).
  std::chrono::steady_clock::time_point openDeadline = std::chrono::steady_clock::time_point::max();
  // Silence the listener has heard so far because the stream ran dry, in ms (any
  // thread); lets the stall rules tell a trickle from a slow but playing connection.
  // Empty: only a wholly silent server counts as stalled once the ring is dry.
  std::function<std::uint64_t()> silenceMs;
};

}  // namespace orvanta::engine
