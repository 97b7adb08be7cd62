#pragma once
// A scripted HTTP/ICY server on 127.0.0.1 for tests: each path runs a script that
// writes exactly the bytes a test wants (status lines, headers, audio, metadata
// blocks), pauses, stalls or closes the connection.
//
// Threads: one accept thread plus one thread per connection, all joined by the
// destructor. Routes are guarded by a mutex; a stopping server shuts every socket
// down and wakes every pause, so no script outlives the object.
//
//   FixtureServer server;
//   server.route("/radio", [](FixtureConnection& c) {
//     c.send("ICY 200 OK\r\nicy-metaint: 8192\r\n\r\n");
//     c.send(FixtureServer::WithIcyMetadata(audio, 8192, {"StreamTitle='One';"}));
//     c.stall();
//   });
//   engine.BASS_StreamCreateURL(server.url("/radio").c_str(), ...);
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvanta::testing {

class FixtureServer;

class FixtureConnection {
 public:
  // The request line and header lines, without CR LF.
  const std::vector<std::string>& request() const noexcept { return request_; }
  // The value of a request header (name case-insensitive), empty when absent.
  std::string header(std::string_view name) const;
  const std::string& path() const noexcept { return path_; }

  // False once the peer has gone or the server stops.
  bool send(std::string_view bytes);
  // Sends in pieces of `chunk` bytes with `gapMs` between them (splits across reads).
  bool sendInPieces(std::string_view bytes, std::size_t chunk, int gapMs);
  // Sends at roughly `bytesPerSecond`, as a live station does.
  bool sendPaced(std::string_view bytes, std::size_t bytesPerSecond);
  // Waits (false when the server stops first).
  bool pause(int ms);
  // Sends nothing more until the server stops or the client goes away.
  void stall();

 private:
  friend class FixtureServer;
  FixtureConnection(FixtureServer& server, int fd) : server_(server), fd_(fd) {}
  bool readRequest();

  FixtureServer& server_;
  int fd_;
  std::string path_;
  std::vector<std::string> request_;
};

class FixtureServer {
 public:
  using Script = std::function<void(FixtureConnection&)>;

  FixtureServer();  // binds 127.0.0.1 on a free port and starts accepting
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  unsigned short port() const noexcept { return port_; }
  std::string url(std::string_view path) const;
  // Unknown paths answer 404.
  void route(const std::string& path, Script script);
  // Request header blocks seen so far, in arrival order.
  std::vector<std::vector<std::string>> requests() const;
  int connectionCount() const noexcept { return connections_.load(); }
  // Shuts every open connection down at once, as a server that drops its listeners
  // does (a restart, or a client that stopped reading). New connections are served.
  void dropConnections();

  // Interleaves ICY metadata: after every `metaint` audio bytes a length byte and the
  // block (NUL-padded to a multiple of 16). Blocks are taken in turn; when they run out,
  // empty blocks (length byte 0) follow.
  static std::string WithIcyMetadata(std::string_view audio, std::size_t metaint,
                                     const std::vector<std::string>& blocks);
  static std::string ReadFile(const std::string& path);

 private:
  friend class FixtureConnection;
  void acceptLoop();
  void serve(int fd);
  bool waitForStop(int ms);  // true when stopping

  int listenFd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::map<std::string, Script> routes_;
  std::vector<std::vector<std::string>> requests_;
  std::vector<int> openFds_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace orvanta::testing
