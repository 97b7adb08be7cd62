/*
 * Runs a small HTTP server whose replies are written by test scripts. The accept thread registers
 * each accepted socket in `openFds_` and starts a worker, which reads the request, logs it, copies
 * the script for its path and runs it. `mutex_` guards the routes, the request log, the sockets
 * and the worker list. Waits on sockets last at most 100 ms before `stopping_` is looked at again,
 * and script pauses sleep on `stopCv_`, which is how the destructor gets every thread to finish.
 */
#include "fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvanta::testing {
namespace {
// Tested before each read of up to 4096 bytes, so a request can pass it by one read.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
}

// Starts at index 1 to skip the request line, and the first match wins. For "Host: abc" and the
// name "host", the colon must sit at index 4.
std::string FixtureConnection::header(std::string_view name) const {
  for (std::size_t i = 1; i < request_.size(); ++i) {
    const std::string& line = request_[i];
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      std::string value = line.substr(name.size() + 1);
      // A value of blanks only gives npos here and is erased whole, so it looks the same as an
      // absent header.
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

// There is no overall time limit: a silent client keeps its worker here until it leaves or the
// server stops.
bool FixtureConnection::readRequest() {
  std::string data;
  char buffer[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    if (data.size() > kMaxRequestBytes || server_.stopping_.load()) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready == 0) continue;
    if (ready < 0) return false;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  // Bytes after the blank line are dropped, so a request body never reaches the script.
  std::istringstream lines(data.substr(0, data.find("\r\n\r\n")));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    request_.push_back(line);
  }
  if (request_.empty()) return false;
  const auto first = request_.front().find(' ');
  const auto second = request_.front().find(' ', first + 1);
  if (first == std::string::npos) return false;
  // "GET /radio HTTP/1.0" has spaces at 3 and 10, giving six characters from index 4, "/radio".
  // Without a second space the rest of the line is taken. A query string stays in the path and so
  // counts when the route is matched.
  path_ = request_.front().substr(first + 1, second - first - 1);
  return true;
}

bool FixtureConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (server_.stopping_.load()) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready == 0) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP)) != 0) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE could
    // end the test process. The call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// `chunk` must be at least 1, or nothing would ever be consumed. Ten bytes in chunks of 4 go out
// as 4, 4 and 2 with two gaps, none after the last.
bool FixtureConnection::sendInPieces(std::string_view bytes, std::size_t chunk, int gapMs) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(chunk, bytes.size());
    if (!send(bytes.substr(0, n))) return false;
    bytes.remove_prefix(n);
    if (!bytes.empty() && !pause(gapMs)) return false;
  }
  return true;
}

bool FixtureConnection::sendPaced(std::string_view bytes, std::size_t bytesPerSecond) {
  // 16000 bytes a second gives slices of 1600. Rates below 10 are raised to one byte per slice.
  const std::size_t slice = std::max<std::size_t>(bytesPerSecond / 10, 1);  // ten sends a second
  return sendInPieces(bytes, slice, 100);
}

bool FixtureConnection::pause(int ms) {
  return !server_.waitForStop(ms);
}

void FixtureConnection::stall() {
  // Watch the socket so that a client that gives up ends the script early.
  char byte;
  while (!server_.stopping_.load()) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      // Peeking tells a closed connection (0 or an error) from stray input. Input is then
      // consumed, or poll would report it again at once.
      const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK);
      if (n <= 0) return;
      ::recv(fd_, &byte, 1, 0);
    }
  }
}

FixtureServer::FixtureServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses `listenFd_`.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters. The flag is set under `mutex_`, so a pause cannot miss the wakeup and
// `acceptLoop` cannot register a socket after the shutdown pass. Once the accept thread is joined,
// no more workers can appear.
FixtureServer::~FixtureServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
    // Only shut down, not closed: the worker still uses the descriptor and closes it itself.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  stopCv_.notify_all();
  acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Moved out so that the joins run without `mutex_`, which each worker needs in order to
    // finish.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  ::close(listenFd_);
}

std::string FixtureServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Replaces an earlier script for the path; connections already running keep their own copy.
void FixtureServer::route(const std::string& path, Script script) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(script);
}

std::vector<std::vector<std::string>> FixtureServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FixtureServer::dropConnections() {
  std::lock_guard lock(mutex_);
  for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
}

bool FixtureServer::waitForStop(int ms) {
  std::unique_lock lock(mutex_);
  // Gives the predicate's value, so running out of time returns false.
  return stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void FixtureServer::acceptLoop() {
  while (!stopping_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Held from the stop check until the worker is stored, so the destructor sees either both the
    // socket and its thread or neither.
    std::lock_guard lock(mutex_);
    if (stopping_.load()) {
      ::close(fd);
      break;
    }
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void FixtureServer::serve(int fd) {
  // Counts connections whose request never completes too, so this can exceed the number of logged
  // requests.
  connections_.fetch_add(1);
  FixtureConnection connection(*this, fd);
  if (connection.readRequest()) {
    Script script;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(connection.request());
      auto it = routes_.find(connection.path());
      // Copied so the script runs without the lock; `pause` takes `mutex_` itself and would
      // deadlock otherwise.
      if (it != routes_.end()) script = it->second;
    }
    if (script) {
      script(connection);
    } else {
      connection.send("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nnot here\n");
    }
  }
  // Closing and unlisting happen under one lock, so nobody shuts down a descriptor number that the
  // system has already given to another socket.
  std::lock_guard lock(mutex_);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
}

// `metaint` must be above zero, or the loop never advances. Ten audio bytes with a `metaint` of 4
// give 4, block, 4, block, 2: a short last slice gets no block.
std::string FixtureServer::WithIcyMetadata(std::string_view audio, std::size_t metaint,
                                           const std::vector<std::string>& blocks) {
  std::string out;
  std::size_t next = 0;
  while (!audio.empty()) {
    const std::size_t n = std::min(metaint, audio.size());
    out.append(audio.substr(0, n));
    audio.remove_prefix(n);
    if (n < metaint) break;
    if (next < blocks.size()) {
      std::string block = blocks[next++];
      // Rounds up to whole units of 16: the 18 bytes of "StreamTitle='One';" become 32, with
      // length byte 2. One length byte reaches 255 units, so a block may have at most 4080 bytes.
      block.resize((block.size() + 15) / 16 * 16, '\0');
      out.push_back(static_cast<char>(block.size() / 16));
      out += block;
    } else {
      out.push_back('\0');
    }
  }
  return out;
}

std::string FixtureServer::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  in.seekg(0, std::ios::end);
  std::string data(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

}  // namespace orvanta::testing
