/*
 * Makes a throwaway key and certificate with openssl, starts the server in a forked child and
 * waits until it accepts connections. The port, the process id and the files in dir_ belong to one
 * object. Check ready() before using url(), since a failed setup is reported there and not by an
 * exception.
 */
#pragma once
// A TLS server on 127.0.0.1 whose self-made certificate nobody trusts: the openssl
// command line in `s_server -www` mode, ended with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace orvanta::testing {

class UntrustedTlsServer {
 public:
  UntrustedTlsServer() {
    const std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
        (dir_ / "key.pem").string() + "' -out '" + (dir_ / "cert.pem").string() + "' >/dev/null 2>&1";
    // A failed key step leaves pid_ at -1 and ready_ false, so the destructor has nothing to stop.
    if (std::system(cmd.c_str()) != 0) return;
    port_ = FreePort();
    pid_ = ::fork();
    // If execlp returns, _exit ends the child without running the exit handlers copied from the
    // parent.
    if (pid_ == 0) {
      const std::string accept = "127.0.0.1:" + std::to_string(port_);
      const std::string cert = (dir_ / "cert.pem").string();
      const std::string key = (dir_ / "key.pem").string();
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
               cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ready_ = WaitUntil([this] { return Accepts(port_); });
  }
  // kill with -1 would signal every process within reach, hence the test. waitpid reaps the child,
  // so it is gone before dir_ is destroyed.
  ~UntrustedTlsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  UntrustedTlsServer(const UntrustedTlsServer&) = delete;
  UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

  bool ready() const { return ready_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

  // A port on 127.0.0.1 that nothing listens on (at the moment of asking).
  static unsigned short FreePort() {
    // Binding to port 0 lets the kernel choose a port, and getsockname reads it back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  static sockaddr_in Loopback(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }
  static bool Accepts(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
  }

  TempDir dir_{"orvanta-tls"};
  unsigned short port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace orvanta::testing
