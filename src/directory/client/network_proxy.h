#pragma once
// The program's Qt network code (the directory, logos, click reports) takes the same proxy
// as the stream engine: one decision (engine/input/proxy.h) from the Proxy setting, else the
// usual environment variables. Installed once for the whole application.
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <string>

namespace orvanta {

class ProgramProxyFactory : public QNetworkProxyFactory {
 public:
  // `setting`: the Proxy value of [Orvanta] (empty: the environment decides).
  explicit ProgramProxyFactory(std::string setting) : setting_(std::move(setting)) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

 private:
  const std::string setting_;
};

// Installs the factory for every QNetworkAccessManager of the process.
void UseProgramProxy(const std::string& setting);

}  // namespace orvanta
