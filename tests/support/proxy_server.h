#pragma once
// A small proxy of the test's own on 127.0.0.1 (tests/fixtures/proxy_server.py): an HTTP
// proxy, a SOCKS5 proxy, or a plain relay standing in front of a station, so that a test
// sees every connection the station gets and every connection a proxy makes onward.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace orvanta::testing {

class ProxyServer {
 public:
  // `mode`: "http", "socks5" or "relay"; `extra`: --target, --user/--password, --refuse.
  explicit ProxyServer(const std::string& mode, std::vector<std::string> extra = {}) {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const char* fixtures = std::getenv("ORVANTA_TEST_FIXTURES");
    if (fixtures == nullptr) throw std::runtime_error("ORVANTA_TEST_FIXTURES is not set");
    std::vector<std::string> argv = {python, std::string(fixtures) + "/proxy_server.py", mode,
                                     (dir_.path() / "port").string(), log().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_ =
        std::make_unique<ChildProcess>(SpawnOptions{.argv = argv, .stderrPath = dir_.path() / "stderr"});
    if (!WaitUntil([&] { return std::filesystem::exists(dir_.path() / "port"); }, std::chrono::seconds(15))) {
      throw std::runtime_error("the proxy did not start: " + process_->readStderr());
    }
    std::ifstream(dir_.path() / "port") >> port_;
  }

  int port() const { return port_; }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

  // Every line of the log whose first word is `kind` ("accepted", "upstream", "request"),
  // without that word.
  std::vector<std::string> entries(const std::string& kind) const {
    std::vector<std::string> found;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(kind + " ", 0) == 0) found.push_back(line.substr(kind.size() + 1));
    }
    return found;
  }
  int accepted() const { return static_cast<int>(entries("accepted").size()); }

  // Drops every open connection at once (both sides), as a network that went away.
  void dropConnections() { ::kill(process_->pid(), SIGUSR1); }

  std::string diagnostics() const { return "proxy stderr:\n" + process_->readStderr(); }

 private:
  std::filesystem::path log() const { return dir_.path() / "log"; }

  TempDir dir_{"orvanta-proxy"};
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace orvanta::testing
