/*
 * Plays the client side against a server on the loopback address. `httpGet` makes one request and
 * collects a bounded body, while `IcyListener` keeps its connection open and separates audio from
 * metadata. Both connect with `connectLoopback` and send and parse through `requestHead`, which
 * hands over body bytes that arrived along with the head. Timeouts become a single steady-clock
 * deadline that `receiveSome` applies to each read, so many small reads cannot stretch the total.
 */
#include "http_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace orvanta::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Returns -1 when the connection fails, so callers can treat an absent server as a result, but
// throws when no socket can be made. The caller owns the descriptor.
int connectLoopback(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer an exception here instead of a SIGPIPE.
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) throw std::system_error(errno, std::generic_category(), "send");
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Appends what arrives before the deadline; false on end of stream, error or timeout.
bool receiveSome(int fd, std::string& into, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Also keeps a negative timeout away from poll, which would wait without limit.
  if (left.count() <= 0) return false;
  pollfd pfd{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  char buffer[16384];
  ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return std::string(text);
}

// Sends the request and parses the head; leftover bytes stay in `rest`.
HttpReply requestHead(int fd, const std::string& target, const HeaderList& headers, std::string& rest,
                      Clock::time_point deadline) {
  // HTTP/1.0 keeps a conforming server from chunking the body, which is not decoded here. Target
  // and headers go in as given, so the target must already be encoded.
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: orvanta-test\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  request += "\r\n";
  sendAll(fd, request);

  HttpReply reply;
  std::string data;
  std::size_t end;
  // Searches all the data so far, so a blank line split between two reads is still found.
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    // The empty `statusLine` of this reply tells callers that no complete head arrived.
    if (!receiveSome(fd, data, deadline)) return reply;
  }
  rest = data.substr(end + 4);
  std::string_view head(data.data(), end);
  bool first = true;
  while (!head.empty()) {
    auto lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    // The last header line has no CR LF left, because `head` ends before the blank line; npos then
    // means taking everything.
    head.remove_prefix(lineEnd == std::string_view::npos ? head.size() : lineEnd + 2);
    if (first) {
      reply.statusLine = std::string(line);
      // Works for "HTTP/1.0 200 OK" and "ICY 200 OK" alike: the three characters after the first
      // space are read as the number.
      auto space = line.find(' ');
      if (space != std::string_view::npos)
        reply.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      first = false;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      // Splits at the first colon only, so "Host: a:80" keeps "a:80" as its value. Lines without a
      // colon are skipped.
      reply.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
  }
  return reply;
}

}  // namespace

// The first match in arrival order wins, and nullopt keeps an absent header apart from an empty
// one.
std::optional<std::string> HttpReply::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (lower(key) == wanted) return value;
  }
  return std::nullopt;
}

// A failed connection gives a default reply, and a timeout returns whatever has arrived so far;
// only socket and send errors throw.
HttpReply httpGet(unsigned short port, const std::string& target, const HeaderList& headers,
                  std::size_t maxBodyBytes, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  int fd = connectLoopback(port);
  if (fd < 0) return {};
  HttpReply reply;
  try {
    std::string body;
    reply = requestHead(fd, target, headers, body, deadline);
    while (!reply.statusLine.empty() && body.size() < maxBodyBytes && receiveSome(fd, body, deadline)) {
    }
    // One read can add up to 16384 bytes, and the head may have brought some along, so the body
    // can overshoot the limit.
    if (body.size() > maxBodyBytes) body.resize(maxBodyBytes);
    reply.body = std::move(body);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return reply;
}

// Meant for a single component, since a slash is escaped as well: "a b/c" becomes "a%20b%2Fc".
// Text in UTF-8 is escaped byte by byte.
std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      result += static_cast<char>(c);
    } else {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 15];
    }
  }
  return result;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string result;
  std::size_t i = 0;
  // Three bytes form 24 bits, read out as four groups of six: "Man" gives "TWFu". Writing the test
  // as i + 2 avoids unsigned wraparound for inputs shorter than three bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) result += kAlphabet[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    // One or two bytes remain, and the missing ones count as zero bits: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    result += kAlphabet[(n >> 18) & 63];
    result += kAlphabet[(n >> 12) & 63];
    result += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    result += '=';
  }
  return result;
}

IcyListener::IcyListener(unsigned short port, const std::string& target, std::chrono::milliseconds timeout) {
  fd_ = connectLoopback(port);
  if (fd_ < 0) throw std::runtime_error("IcyListener: nothing listens on port " + std::to_string(port));
  try {
    // The header asks the server to mix metadata into the audio. Body bytes that came with the
    // head land in `pending_`, so counting starts at the first audio byte.
    reply_ = requestHead(fd_, target, {{"Icy-MetaData", "1"}}, pending_, Clock::now() + timeout);
  } catch (...) {
    ::close(fd_);
    // The destructor does not run when the constructor throws, hence the close here.
    throw;
  }
  if (auto value = reply_.header("icy-metaint")) metaint_ = std::stoul(*value);
  untilMeta_ = metaint_;
}

IcyListener::~IcyListener() {
  if (fd_ >= 0) ::close(fd_);
}

bool IcyListener::fill(Clock::time_point deadline) {
  return receiveSome(fd_, pending_, deadline);
}

// Alternates between skipping `untilMeta_` audio bytes and reading one block. Both that count and
// `pending_` survive a timeout, so the next call resumes at the same place in the stream.
std::optional<std::string> IcyListener::nextMetadata(std::chrono::milliseconds timeout) {
  if (metaint_ == 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (untilMeta_ > 0) {
      if (pending_.empty() && !fill(deadline)) return std::nullopt;
      // With 8192 bytes to go and 5000 pending, all 5000 are dropped and 3192 remain for the next
      // round.
      const std::size_t audio = std::min(untilMeta_, pending_.size());
      pending_.erase(0, audio);
      untilMeta_ -= audio;
      audioBytes_ += audio;
      continue;
    }
    if (pending_.empty() && !fill(deadline)) return std::nullopt;
    // The cast matters where char is signed: length bytes from 128 up would turn negative.
    const std::size_t length = static_cast<unsigned char>(pending_[0]) * 16u;
    // The length byte stays in `pending_` until the whole block is there, so a timeout in between
    // loses nothing.
    while (pending_.size() < 1 + length) {
      if (!fill(deadline)) return std::nullopt;
    }
    std::string block = pending_.substr(1, length);
    pending_.erase(0, 1 + length);
    untilMeta_ = metaint_;
    // An empty block means no change, so the search goes on to the next one.
    if (length == 0) continue;
    // Strips the NUL padding. For a block of NULs only, npos + 1 wraps to 0 and everything is
    // erased.
    block.erase(block.find_last_not_of('\0') + 1);
    if (auto title = streamTitle(block)) titles_.push_back(*title);
    return block;
  }
}

// Blocks before the match are consumed, though their titles remain in `titles_`.
bool IcyListener::waitForTitle(std::string_view title, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Even with zero time left, blocks already in `pending_` are still examined, as the deadline
    // only matters when more bytes are needed.
    auto block = nextMetadata(std::max(left, std::chrono::milliseconds(0)));
    if (!block) return false;
    if (streamTitle(*block) == title) return true;
  }
}

std::optional<std::string> IcyListener::streamTitle(std::string_view metadata) {
  static constexpr std::string_view kKey = "StreamTitle='";
  auto start = metadata.find(kKey);
  if (start == std::string_view::npos) return std::nullopt;
  start += kKey.size();
  // The value ends at "';" (it may itself contain quotes).
  auto end = metadata.find("';", start);
  // Without a closing "';" the last quote ends the value. If that is the opening quote itself, as
  // in "StreamTitle='abc", it lies before `start` and the result is nullopt.
  if (end == std::string_view::npos) end = metadata.rfind('\'');
  if (end == std::string_view::npos || end < start) return std::nullopt;
  return std::string(metadata.substr(start, end - start));
}

}  // namespace orvanta::testing
