// One proxy for everything that goes out: the stream engine (libcurl) and the Qt network code
// (a directory search, a logo, the click report), through an HTTP proxy and a SOCKS5 proxy of
// the test's own, each asking for a user and password. The station and the directory sit
// behind relays that see every connection made to them: each came from the proxy. A proxy
// that refuses says so in the failure's details, without the password.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "directory/client/directory_client.h"
#include "directory/client/network_proxy.h"
#include "engine/stream_engine.h"
#include "find_stations/fake_directory.h"
#include "icecast_station.h"
#include "proxy_server.h"
#include "support/pump_until.h"
#include "wait_until.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;
constexpr const char* kUser = "listener";
constexpr const char* kPassword = "pa:ss@word";  // needs %-encoding in the setting
constexpr const char* kPasswordEncoded = "pa%3Ass%40word";

std::set<std::string> Ports(const std::vector<std::string>& entries) {
  return {entries.begin(), entries.end()};
}

class ProxyTest : public ::testing::Test {
 protected:
  // Plays `url` through a fresh engine with `proxy` set; the handle, 0 on failure.
  DWORD PlayThrough(const std::string& proxy, const std::string& url) {
    engine::EngineOptions options;
    options.sdlDriver = "dummy";
    engine_ = std::make_unique<engine::StreamEngine>(options);
    engine_->SetProxy(proxy);
    EXPECT_TRUE(engine_->BASS_Init(-1, kEngineOutputRate, 0, nullptr, nullptr));
    const DWORD h = engine_->BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_BLOCK | BASS_STREAM_STATUS,
                                                  nullptr, nullptr);
    if (h != 0) engine_->BASS_ChannelPlay(h, false);
    return h;
  }

  std::unique_ptr<engine::StreamEngine> engine_;
};

TEST_F(ProxyTest, StreamSearchLogoAndClickReportAllGoThroughTheProxy) {
  IcecastStation station({.toneHz = 1000});
  ProxyServer stationDoor("relay", {"--target", "127.0.0.1:" + std::to_string(station.port())});
  // Names, not 127.0.0.1: loopback addresses are always reached directly. Only the proxies
  // know these names.
  const std::string stationUrl =
      "http://station.test:" + std::to_string(stationDoor.port()) + station.mount();

  TempDir dir("orvanta-proxy-test");
  QImage logo(8, 8, QImage::Format_RGB32);
  logo.fill(Qt::red);
  const QString logoFile = QString::fromStdString((dir.path() / "logo.png").string());
  ASSERT_TRUE(logo.save(logoFile));
  FakeDirectory directory(QJsonObject{
      {QStringLiteral("stations"),
       QJsonArray{DirectoryEntry(QStringLiteral("Proxy Jazz"), QString::fromStdString(stationUrl), 5)}},
      {QStringLiteral("files"), QJsonObject{{QStringLiteral("/logo.png"), logoFile}}}});
  ProxyServer directoryDoor("relay", {"--target", directory.url().mid(7).toStdString()});
  const QString directoryUrl = QStringLiteral("http://directory.test:%1").arg(directoryDoor.port());

  for (const std::string kind : {"http", "socks5h"}) {
    SCOPED_TRACE(kind);
    ProxyServer proxy(kind == "http" ? "http" : "socks5",
                      {"--user", kUser, "--password", kPassword, "--resolve", "station.test=127.0.0.1",
                       "--resolve", "directory.test=127.0.0.1"});
    const std::string setting = kind + "://" + kUser + ":" + kPasswordEncoded + "@" + proxy.hostPort();
    const int stationBefore = stationDoor.accepted();
    const int directoryBefore = directoryDoor.accepted();
    const qsizetype requestsBefore = directory.paths().size();

    // The stream.
    const DWORD h = PlayThrough(setting, stationUrl);
    ASSERT_NE(h, 0u) << engine_->LastCreateFailure().reason << "\n" << proxy.diagnostics();
    EXPECT_TRUE(WaitUntil(
        [&] { return engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) > 64 * 1024; }, 20s));

    // A search, the click report and a logo.
    UseProgramProxy(setting);
    DirectoryClient client;
    client.setFixedServer(QUrl(directoryUrl));
    QSignalSpy pages(&client, &DirectoryClient::pageReady);
    QSignalSpy logos(&client, &DirectoryClient::logoReady);
    client.search(DirectoryQuery{QStringLiteral("jazz"), {}, {}, {}}, 0);
    EXPECT_TRUE(PumpUntil([&] { return pages.count() == 1; }, 20s));
    client.reportClick(UuidFor(QStringLiteral("Proxy Jazz")));
    client.fetchLogo(directoryUrl + QStringLiteral("/logo.png"));
    EXPECT_TRUE(PumpUntil([&] { return logos.count() == 1; }, 20s));
    EXPECT_TRUE(PumpUntil([&] { return directory.paths().size() >= requestsBefore + 3; }, 20s))
        << directory.paths().join(" ").toStdString();
    const QStringList paths = directory.paths().mid(requestsBefore);
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const QString& p) {
      return p.startsWith("/json/url/");
    })) << paths.join(" ").toStdString();

    // Every connection the station and the directory got came from the proxy.
    EXPECT_GT(stationDoor.accepted(), stationBefore);
    EXPECT_GE(directoryDoor.accepted(), directoryBefore + 1);
    const std::set<std::string> fromProxy = Ports(proxy.entries("upstream"));
    const struct {
      const ProxyServer& door;
      int before;
    } doors[] = {{stationDoor, stationBefore}, {directoryDoor, directoryBefore}};
    for (const auto& d : doors) {
      const std::vector<std::string> peers = d.door.entries("accepted");
      for (auto peer = peers.begin() + d.before; peer != peers.end(); ++peer) {
        EXPECT_EQ(fromProxy.count(*peer), 1u)
            << "a connection from port " << *peer << " did not come from the proxy"
            << (&d.door == &stationDoor ? " (station)" : " (directory)");
      }
    }
    engine_.reset();
  }
}

TEST_F(ProxyTest, ARefusingProxyGivesItsReasonWithoutThePassword) {
  IcecastStation station({.toneHz = 1000});
  ProxyServer refusing("socks5", {"--refuse"});
  ProxyServer working("socks5", {"--user", kUser, "--password", kPassword, "--resolve", "station.test=127.0.0.1"});
  const std::string user = kUser;
  const std::string stationUrl = "http://station.test:" + std::to_string(station.port()) + station.mount();
  const struct {
    std::string setting;
    std::string url;
    std::string reason;  // the whole reason
  } cases[] = {
      {"socks5h://" + user + ":" + kPasswordEncoded + "@" + refusing.hostPort(), stationUrl,
       "The proxy socks5h://" + user + "@" + refusing.hostPort() +
           " refused the connection to the station (Can't complete SOCKS5 connection to station.test. (2))."},
      {"http://" + user + ":" + kPasswordEncoded + "@127.0.0.1:1", stationUrl,
       "The proxy http://" + user + "@127.0.0.1:1 refused the connection (nothing accepts connections there)."},
      // The station itself refuses: the details still name the way, without the password.
      {"socks5h://" + user + ":" + kPasswordEncoded + "@" + working.hostPort(), stationUrl + ".missing",
       "The server refused the stream: HTTP 404 File Not Found. Proxy: socks5h://" + user + "@" +
           working.hostPort() + "."},
      {"ftp://somewhere:21", stationUrl,
       "The Proxy setting is not a proxy address (http://host:port or socks5h://host:port)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(PlayThrough(c.setting, c.url), 0u);
    const std::string reason = engine_->LastCreateFailure().reason;
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(reason.find("pa%3A"), std::string::npos);
    EXPECT_EQ(reason.find("pa:ss"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvanta::testing
