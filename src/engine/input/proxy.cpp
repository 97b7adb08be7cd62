#include "engine/input/proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orvanta::engine {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string PercentEncode(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const char* SchemeOf(ProxyAddress::Kind kind) {
  switch (kind) {
    case ProxyAddress::Kind::kSocks5:
      return "socks5";
    case ProxyAddress::Kind::kSocks5Hostname:
      return "socks5h";
    case ProxyAddress::Kind::kHttp:
      break;
  }
  return "http";
}

std::string HostPart(const ProxyAddress& proxy) {
  const bool ipv6 = proxy.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + proxy.host + "]" : proxy.host) + ":" + std::to_string(proxy.port);
}

// The scheme and host of an http(s) address, lower case; empty when it has none.
void SchemeAndHost(std::string_view url, std::string& scheme, std::string& host) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return;
  scheme = Lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    host = Lower(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return;
  }
  host = Lower(rest.substr(0, rest.find(':')));
}

}  // namespace

std::optional<ProxyAddress> ParseProxy(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  ProxyAddress proxy;
  std::string_view rest = text;
  if (const auto colon = text.find("://"); colon != std::string_view::npos) {
    const std::string scheme = Lower(text.substr(0, colon));
    if (scheme == "http") {
      proxy.kind = ProxyAddress::Kind::kHttp;
    } else if (scheme == "socks5") {
      proxy.kind = ProxyAddress::Kind::kSocks5;
    } else if (scheme == "socks5h") {
      proxy.kind = ProxyAddress::Kind::kSocks5Hostname;
    } else {
      return std::nullopt;
    }
    rest = text.substr(colon + 3);
  }
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    if (rest.substr(slash) != "/") return std::nullopt;  // a proxy has no path
    rest = rest.substr(0, slash);
  }
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = rest.substr(0, at);
    const auto colon = userInfo.find(':');
    proxy.user = PercentDecode(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) proxy.password = PercentDecode(userInfo.substr(colon + 1));
    rest = rest.substr(at + 1);
  }
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    proxy.host = std::string(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
    }
  } else {
    const auto colon = rest.find(':');
    proxy.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) portText = rest.substr(colon + 1);
  }
  if (proxy.host.empty()) return std::nullopt;
  if (!portText.empty()) {
    int port = 0;
    for (const char c : portText) {
      if (c < '0' || c > '9' || port > 65535) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port <= 0 || port > 65535) return std::nullopt;
    proxy.port = port;
  }
  return proxy;
}

std::string ProxyUrlWithCredentials(const ProxyAddress& proxy) {
  std::string url = std::string(SchemeOf(proxy.kind)) + "://";
  if (!proxy.user.empty() || !proxy.password.empty()) {
    url += PercentEncode(proxy.user);
    if (!proxy.password.empty()) url += ":" + PercentEncode(proxy.password);
    url += "@";
  }
  return url + HostPart(proxy);
}

std::string ShownProxy(const ProxyAddress& proxy) {
  std::string shown = std::string(SchemeOf(proxy.kind)) + "://";
  if (!proxy.user.empty()) shown += PercentEncode(proxy.user) + "@";
  return shown + HostPart(proxy);
}

std::string ReadEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool HostBypassesProxy(std::string_view host, std::string_view noProxy) {
  const std::string name = Lower(host);
  std::size_t start = 0;
  while (start <= noProxy.size()) {
    const auto comma = noProxy.find(',', start);
    std::string entry = Lower(Trim(
        noProxy.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    start = comma == std::string_view::npos ? noProxy.size() + 1 : comma + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    // "host:port" entries name the host; "[v6]" loses its brackets.
    if (entry.front() == '[') {
      entry = entry.substr(1, entry.find(']') == std::string::npos ? std::string::npos : entry.find(']') - 1);
    } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
      entry = entry.substr(0, entry.find(':'));
    }
    if (entry.front() == '.') entry.erase(0, 1);
    if (name == entry) return true;
    if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string name = Lower(host);
  const bool dotted = !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
  return name == "localhost" || name.starts_with("localhost.") || name.ends_with(".localhost") ||
         (dotted && name.starts_with("127.")) || name == "::1";
}

ProxyChoice ChooseProxy(std::string_view url, std::string_view setting, const EnvironmentReader& env) {
  ProxyChoice choice;
  std::string scheme;
  std::string host;
  SchemeAndHost(url, scheme, host);
  if (!Trim(setting).empty()) {
    choice.proxy = ParseProxy(setting);
    choice.settingInvalid = !choice.proxy;
    // As Qt does: a proxy cannot reach this machine's own loopback addresses.
    if (choice.proxy && IsLoopbackHost(host)) choice.proxy.reset();
    return choice;
  }
  if (IsLoopbackHost(host)) return choice;
  const auto either = [&env](const char* lower, const char* upper) {
    std::string value = env(lower);
    return value.empty() && upper != nullptr ? env(upper) : value;
  };
  std::string noProxy = either("no_proxy", "NO_PROXY");
  if (!host.empty() && HostBypassesProxy(host, noProxy)) return choice;
  // As libcurl: http_proxy only in lower case (a CGI program's HTTP_PROXY is a request header).
  std::string value = scheme == "https" ? either("https_proxy", "HTTPS_PROXY") : env("http_proxy");
  if (value.empty()) value = either("all_proxy", "ALL_PROXY");
  if (!value.empty()) choice.proxy = ParseProxy(value);
  return choice;
}

}  // namespace orvanta::engine
