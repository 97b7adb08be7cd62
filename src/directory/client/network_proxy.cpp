#include "directory/client/network_proxy.h"

#include "engine/input/proxy.h"

namespace orvanta {

QList<QNetworkProxy> ProgramProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
  const engine::ProxyChoice choice = engine::ChooseProxy(query.url().toString().toStdString(), setting_);
  if (choice.settingInvalid) {
    // A proxy the user asked for that cannot be read: nothing goes out around it (a name
    // under .invalid never resolves, so the request fails with "proxy not found").
    return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy-setting.invalid"), 1)};
  }
  if (!choice.proxy) return {QNetworkProxy(QNetworkProxy::NoProxy)};
  const engine::ProxyAddress& p = *choice.proxy;
  const QNetworkProxy::ProxyType type =
      p.kind == engine::ProxyAddress::Kind::kHttp ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy;
  QNetworkProxy proxy(type, QString::fromStdString(p.host), static_cast<quint16>(p.port),
                      QString::fromStdString(p.user), QString::fromStdString(p.password));
  if (p.kind == engine::ProxyAddress::Kind::kSocks5) {
    // socks5: names are resolved here; socks5h: by the proxy (Qt's default for SOCKS).
    proxy.setCapabilities(proxy.capabilities() & ~QNetworkProxy::HostNameLookupCapability);
  } else if (p.kind == engine::ProxyAddress::Kind::kSocks5Hostname) {
    proxy.setCapabilities(proxy.capabilities() | QNetworkProxy::HostNameLookupCapability);
  }
  return {proxy};
}

void UseProgramProxy(const std::string& setting) {
  QNetworkProxyFactory::setApplicationProxyFactory(new ProgramProxyFactory(setting));  // Qt takes it
}

}  // namespace orvanta
