#pragma once
// Which proxy a connection goes through. One decision for the stream engine (libcurl) and
// the program's other network code (Qt): the setting when there is one, else the usual
// environment variables (http_proxy, https_proxy, all_proxy, no_proxy, as libcurl reads
// them). The password is only ever handed to the connection, never shown.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::engine {

struct ProxyAddress {
  enum class Kind { kHttp, kSocks5, kSocks5Hostname };  // socks5h: the proxy resolves names
  static constexpr int kDefaultPort = 1080;             // libcurl's default for every kind

  Kind kind = Kind::kHttp;
  std::string host;
  int port = kDefaultPort;
  std::string user;      // decoded
  std::string password;  // decoded

  bool operator==(const ProxyAddress&) const = default;
};

// "http://host:port", "socks5h://user:password@host:port" (user and password may be
// %-encoded); a text without a scheme is an HTTP proxy. Nullopt when it is none of these.
std::optional<ProxyAddress> ParseProxy(std::string_view text);

// For libcurl's CURLOPT_PROXY: with the credentials, %-encoded.
std::string ProxyUrlWithCredentials(const ProxyAddress& proxy);
// For people: "socks5h://user@host:port", never the password.
std::string ShownProxy(const ProxyAddress& proxy);

// Reads an environment variable; empty when unset.
using EnvironmentReader = std::function<std::string(const char* name)>;
std::string ReadEnvironment(const char* name);

// The proxy for a connection to `url`: `setting` when not empty (settingInvalid when it
// cannot be read: then no connection should be made at all), else the environment's, with
// no_proxy honoured. Loopback hosts (localhost, 127.x, ::1) are always reached directly, as
// Qt's network code does whatever it is told. No proxy: connect directly.
struct ProxyChoice {
  std::optional<ProxyAddress> proxy;
  bool settingInvalid = false;  // the setting could not be read: connections fail
};
ProxyChoice ChooseProxy(std::string_view url, std::string_view setting,
                        const EnvironmentReader& env = ReadEnvironment);

bool IsLoopbackHost(std::string_view host);

// Whether `host` is listed in a no_proxy value ("*", names, ".domain" suffixes, host:port).
bool HostBypassesProxy(std::string_view host, std::string_view noProxy);

}  // namespace orvanta::engine
