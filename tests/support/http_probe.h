#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  std::string statusLine;  // "HTTP/1.0 200 OK"; empty when nothing came back
  int status = 0;
  HeaderList headers;  // in the order received
  std::string body;    // at most the bytes asked for

  // Case-insensitive header lookup.
  std::optional<std::string> header(std::string_view name) const;
};

// A plain GET to 127.0.0.1:port over a raw socket; reads the headers and at most
// `maxBodyBytes` of the body, then hangs up (streams never end by themselves).
HttpReply httpGet(unsigned short port, const std::string& target, const HeaderList& headers = {},
                  std::size_t maxBodyBytes = 65536,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

std::string urlEncode(std::string_view text);
std::string base64(std::string_view bytes);

// A listener that asks for ICY metadata (Icy-MetaData: 1) and splits the stream into
// audio and metadata blocks, as a radio player would.
class IcyListener {
 public:
  IcyListener(unsigned short port, const std::string& target,
              std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~IcyListener();
  IcyListener(const IcyListener&) = delete;
  IcyListener& operator=(const IcyListener&) = delete;

  const HttpReply& reply() const noexcept { return reply_; }
  // icy-metaint of the reply; 0 when the server sends no metadata.
  std::size_t metaint() const noexcept { return metaint_; }
  std::size_t audioBytes() const noexcept { return audioBytes_; }

  // The next non-empty metadata block as sent ("StreamTitle='...';"), nothing on
  // timeout, end of stream or a stream without metadata.
  std::optional<std::string> nextMetadata(std::chrono::milliseconds timeout);
  // Reads metadata blocks until StreamTitle equals `title`; false on timeout.
  bool waitForTitle(std::string_view title, std::chrono::milliseconds timeout);
  // Every StreamTitle seen so far, in order.
  const std::vector<std::string>& titles() const noexcept { return titles_; }

  // StreamTitle of one metadata block, if it has one.
  static std::optional<std::string> streamTitle(std::string_view metadata);

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  HttpReply reply_;
  std::size_t metaint_ = 0;
  std::size_t audioBytes_ = 0;
  std::size_t untilMeta_ = 0;
  std::string pending_;  // received, not yet parsed
  std::vector<std::string> titles_;
};

}  // namespace orvanta::testing
