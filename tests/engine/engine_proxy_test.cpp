// Which proxy a connection takes (the Proxy setting, else the environment as libcurl reads
// it), how it is written for libcurl and shown to people, and why a failed transfer through
// a proxy failed, in plain words without the password.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/input/proxy.h"
#include "engine/lib/curl/curl_errors.h"

namespace orvanta::engine {
namespace {

using Kind = ProxyAddress::Kind;

// A row passes only if the whole parsed address matches, or if nothing was parsed where
// std::nullopt stands. User info splits at its first colon and is percent-decoded after that:
// "ann:s%40cret:x" gives user "ann" and password "s@cret:x". The scheme matches in either case,
// and a missing one means HTTP. One trailing slash is accepted but a path is not, and ports 0 and
// 70000 are rejected.
TEST(EngineProxy, ParsesTheSettingsForms) {
  const struct {
    const char* text;
    std::optional<ProxyAddress> parsed;
  } cases[] = {
      {"http://proxy.lan:3128", ProxyAddress{Kind::kHttp, "proxy.lan", 3128, "", ""}},
      {"  http://proxy.lan:3128/ ", ProxyAddress{Kind::kHttp, "proxy.lan", 3128, "", ""}},
      {"socks5h://127.0.0.1:1080", ProxyAddress{Kind::kSocks5Hostname, "127.0.0.1", 1080, "", ""}},
      {"SOCKS5://[::1]:9050", ProxyAddress{Kind::kSocks5, "::1", 9050, "", ""}},
      {"socks5h://ann:s%40cret:x@h:1", ProxyAddress{Kind::kSocks5Hostname, "h", 1, "ann", "s@cret:x"}},
      {"http://ann@h:8080", ProxyAddress{Kind::kHttp, "h", 8080, "ann", ""}},
      {"proxy.lan:3128", ProxyAddress{Kind::kHttp, "proxy.lan", 3128, "", ""}},
      {"http://proxy.lan", ProxyAddress{Kind::kHttp, "proxy.lan", ProxyAddress::kDefaultPort, "", ""}},
      {"", std::nullopt},
      {"ftp://proxy.lan:21", std::nullopt},
      {"http://:3128", std::nullopt},
      {"http://h:0", std::nullopt},
      {"http://h:70000", std::nullopt},
      {"http://h:12ab", std::nullopt},
      {"http://h:3128/path", std::nullopt},
      {"http://[::1:3128", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseProxy(c.text), c.parsed);
  }
}

TEST(EngineProxy, LibcurlGetsTheCredentialsPeopleNeverSeeThePassword) {
  const ProxyAddress proxy = *ParseProxy("socks5h://ann:s%40cret@[::1]:1080");
  // The address holds the password decoded, as "s@cret", so it must be encoded again here: a bare
  // @ could be taken for the end of the user info. The brackets, absent from the parsed host
  // "::1", come back too, to keep its colons apart from the port.
  EXPECT_EQ(ProxyUrlWithCredentials(proxy), "socks5h://ann:s%40cret@[::1]:1080");
  EXPECT_EQ(ShownProxy(proxy), "socks5h://ann@[::1]:1080");
  EXPECT_EQ(ShownProxy(*ParseProxy("http://h:3128")), "http://h:3128");
  EXPECT_EQ(ProxyUrlWithCredentials(*ParseProxy("h:3128")), "http://h:3128");
}

TEST(EngineProxy, TheSettingComesFirstThenTheEnvironment) {
  // The names differ in case on purpose, as the lookup below is exact: the https row passes only
  // if the upper-case HTTPS_PROXY is tried as well. The blank before ".lan" checks that list
  // entries are trimmed.
  const std::map<std::string, std::string> env = {{"http_proxy", "http://web:1"},
                                                  {"HTTPS_PROXY", "http://secure:2"},
                                                  {"all_proxy", "socks5h://all:3"},
                                                  {"no_proxy", "localhost, .lan,10.0.0.1:8000,[::1]"}};
  // An unset variable reads as an empty string. The lambda refers to env and the table points to
  // the lambda, so both must outlive the loop.
  const EnvironmentReader read = [&env](const char* name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  const EnvironmentReader onlyAll = [](const char* name) {
    return std::string(name) == "ALL_PROXY" ? std::string("socks5://all:4") : std::string();
  };
  // CGI servers put a request's Proxy header into HTTP_PROXY, so a client could choose the proxy;
  // only the lower-case name counts for http URLs.
  const EnvironmentReader upperHttp = [](const char* name) {
    return std::string(name) == "HTTP_PROXY" ? std::string("http://cgi:5") : std::string();
  };
  const struct {
    const char* url;
    const char* setting;
    const EnvironmentReader* env;
    const char* shown;  // "" for direct
    bool invalid;
  } cases[] = {
      {"http://radio.example/a", "socks5h://set:9", &read, "socks5h://set:9", false},
      {"http://radio.lan/a", "http://set:9", &read, "http://set:9", false},  // the setting is the user's word
      {"http://radio.example/a", "nonsense://", &read, "", true},
      {"http://radio.example/a", "", &read, "http://web:1", false},
      {"https://radio.example/a", "", &read, "http://secure:2", false},
      {"http://localhost:8000/a", "", &read, "", false},
      {"http://radio.lan/a", "", &read, "", false},
      {"http://lan/a", "", &read, "", false},
      {"http://flan/a", "", &read, "http://web:1", false},  // a suffix only at a dot
      {"http://10.0.0.1:8000/a", "", &read, "", false},
      {"http://127.0.0.1:8000/a", "socks5h://set:9", &read, "", false},  // loopback: always direct
      {"http://localhost/a", "", &onlyAll, "", false},
      {"http://[::1]:8000/a", "", &read, "", false},
      {"http://radio.example/a", "", &onlyAll, "socks5://all:4", false},
      {"http://radio.example/a", "", &upperHttp, "", false},  // as libcurl: not HTTP_PROXY
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " setting=" + c.setting);
    const ProxyChoice choice = ChooseProxy(c.url, c.setting, *c.env);
    EXPECT_EQ(choice.settingInvalid, c.invalid);
    // Direct and invalid both come out as an empty string here; only settingInvalid above tells
    // them apart.
    EXPECT_EQ(choice.proxy ? ShownProxy(*choice.proxy) : std::string(), c.shown);
  }
  EXPECT_TRUE(HostBypassesProxy("anything", "*"));
  EXPECT_FALSE(HostBypassesProxy("radio.example", ""));
}

TEST(EngineProxy, AFailureThroughAProxySaysWhichProxyAndWhy) {
  const struct {
    CURLcode result;
    // 0 when the proxy sent no HTTP status. The last two rows share a result code, so the status
    // alone makes their sentences differ.
    long proxyStatus;
    // 111 is ECONNREFUSED on Linux.
    long osErrno;
    // Only the CURLE_PROXY row expects this text quoted in its reason; the others expect wording
    // of their own.
    const char* curlText;
    const char* reason;
  } cases[] = {
      {CURLE_COULDNT_CONNECT, 0, 111, "Failed to connect to 127.0.0.1 port 9",
       "The proxy socks5h://ann@127.0.0.1:9 refused the connection (nothing accepts connections there)."},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, 0, "Could not resolve proxy: nowhere",
       "Proxy not found: the name of the proxy socks5h://ann@127.0.0.1:9 could not be resolved."},
      {CURLE_PROXY, 0, 0, "SOCKS5 request granted but connection refused",
       "The proxy socks5h://ann@127.0.0.1:9 refused the connection to the station (SOCKS5 request granted "
       "but "
       "connection refused)."},
      {CURLE_RECV_ERROR, 403, 0, "CONNECT tunnel failed, response 403",
       "The proxy socks5h://ann@127.0.0.1:9 refused the connection to the station: HTTP 403."},
      {CURLE_RECV_ERROR, 407, 0, "CONNECT tunnel failed, response 407",
       "The proxy socks5h://ann@127.0.0.1:9 refused the connection to the station: HTTP 407 (proxy "
       "authentication required)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curlText);
    TransferFailure f;
    f.result = c.result;
    f.proxyStatus = c.proxyStatus;
    f.osErrno = c.osErrno;
    f.curlText = c.curlText;
    // Already in the form ShownProxy gives, without a password, and expected word for word in the
    // sentence.
    f.proxy = "socks5h://ann@127.0.0.1:9";
    EXPECT_EQ(DescribeTransferFailure(f), c.reason);
  }
  // Without a proxy the words stay as they were.
  TransferFailure direct;
  // Same result and errno as the first row above, so only the empty proxy field changes the
  // wording.
  direct.result = CURLE_COULDNT_CONNECT;
  direct.osErrno = 111;
  EXPECT_EQ(DescribeTransferFailure(direct),
            "Connection refused: nothing accepts connections at this address and port.");
}

}  // namespace
}  // namespace orvanta::engine
