#pragma once
// Desktop notifications of the playing title through org.freedesktop.Notifications. Each
// notification replaces the previous one, so they never pile up. All calls are asynchronous:
// without a notification service nothing is shown and nothing waits.
//
// UI thread only. While a Notify call is on its way, a newer title waits for its answer (it
// carries the id to replace) and only the latest waiting one is sent.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

namespace orvanta::desktop {

class TitleNotifier : public QObject {
  Q_OBJECT

 public:
  // `iconPath`: an image file shown with each notification; may be empty.
  TitleNotifier(QDBusConnection bus, QString iconPath, QObject* parent = nullptr);

  void Show(const QString& summary, const QString& body);

 private:
  struct Message {
    QString summary;
    QString body;
  };
  void Send(const Message& message);
  void AskCapabilities();

  QDBusConnection bus_;
  QString iconPath_;
  uint lastId_ = 0;  // the server's id of our notification on screen, 0: none yet
  bool inFlight_ = false;
  std::optional<Message> waiting_;
  bool bodyMarkup_ = false;  // the server reads markup in the body: escape station names
};

}  // namespace orvanta::desktop
