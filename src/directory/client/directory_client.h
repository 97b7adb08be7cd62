#pragma once
// DirectoryClient: asks the public station directory (the radio-browser HTTP JSON API) for
// stations, reports the stations a user picked, and loads station logos.
//
// Everything runs on the UI thread, asynchronously through QNetworkAccessManager and
// QDnsLookup; nothing blocks. A new search or cancel() drops the search in flight, whose
// late answers are then ignored. Every request has its own timeout and a size limit.
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvanta {

// One station of a search result. Only entries with a name and an http(s) URL get here.
struct DirectoryStation {
  QString uuid;
  QString name;
  QString url;  // url_resolved when the directory gives one, else url
  QString country;
  QString countryCode;
  QString language;
  QString codec;
  QString tags;
  QString favicon;  // http(s) only, else empty
  int bitrate = 0;  // kbps, 0 when unknown
  qint64 clickCount = 0;
};

struct DirectoryQuery {
  QString name;
  QString tag;
  QString countryCode;
  QString language;
};

// What a search page holds once the answer has been read.
struct DirectoryPage {
  QList<DirectoryStation> stations;
  int skipped = 0;    // entries without a name or an http(s) URL, or not objects
  int offset = 0;     // of the first entry of this page
  bool more = false;  // a full page came back, so another may follow
};

class DirectoryClient : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 50;
  static constexpr int kDefaultTimeoutMs = 10000;
  static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
  static constexpr qint64 kMaxLogoBytes = 256 * 1024;

  // What the window shows when a search fails.
  static constexpr const char* kNoServers =
      "Could not find the station directory's servers (the DNS lookup failed). Check your internet "
      "connection.";
  static constexpr const char* kNoConnection =
      "Could not connect to the station directory. Check your internet connection.";
  static constexpr const char* kTimedOut = "The station directory did not answer in time.";
  static constexpr const char* kHttpError = "The station directory answered with an error (HTTP %1).";
  static constexpr const char* kTooLarge = "The station directory's answer was too large and was not read.";
  static constexpr const char* kMalformed =
      "The station directory's answer could not be read (it is not valid JSON).";
  static constexpr const char* kWrongType =
      "The station directory's answer could not be read (it is not a list of stations).";

  explicit DirectoryClient(QObject* parent = nullptr);
  ~DirectoryClient() override;

  // One fixed server instead of looking the servers up (an http(s) base URL).
  void setFixedServer(const QUrl& base);
  // These servers, tried in this order, instead of looking them up (tests).
  void useServers(const QList<QUrl>& servers);
  // The name server asked for the directory's servers; null: the system's.
  void setNameserver(const QHostAddress& address);
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  int timeoutMs() const { return timeoutMs_; }

  // Starts a search for the page at `offset`, dropping the one in flight. Ends in exactly
  // one of pageReady or searchFailed, unless cancelled first.
  void search(const DirectoryQuery& query, int offset);
  void cancel();
  bool searching() const { return searchActive_; }

  // Tells the directory that a station was played or added, as it asks of its clients.
  void reportClick(const QString& uuid);
  // Loads a logo; each URL once, kept in memory. Ends in logoReady when it could be read.
  void fetchLogo(const QString& url);
  void cancelLogos();

  // The text of a result as the directory sends it, turned into a page (for tests of the
  // reading rules too). False with `error` set when the text is not a JSON array.
  static bool ReadSearchAnswer(const QByteArray& body, DirectoryPage& page, QString& error);
  // The text of a search request's query for the parameters the directory documents.
  static QUrl SearchUrl(const QUrl& server, const DirectoryQuery& query, int offset);

 signals:
  void pageReady(const orvanta::DirectoryPage& page);
  void searchFailed(const QString& message);
  void logoReady(const QString& url, const QImage& logo);

 private:
  struct Limits;
  void startSearchRequest();
  void discoverServers();
  void fallBackToAddressRecords();
  void serversFound(QStringList hosts);
  void searchAnswered(QNetworkReply* reply, bool timedOut, bool tooLarge, const QByteArray& body);
  void failSearch(const QString& message);
  // Sends a GET with the client's headers, timeout and size limit; `done` gets the reply
  // (already finished), whether the timeout or the limit ended it, and the body.
  QNetworkReply* get(const QUrl& url, qint64 maxBytes, const QByteArray& accept,
                     std::function<void(QNetworkReply*, bool, bool, const QByteArray&)> done);

  QNetworkAccessManager* network_;
  QUrl fixedServer_;
  QHostAddress nameserver_;
  int timeoutMs_ = kDefaultTimeoutMs;

  QList<QUrl> servers_;  // in the order they are tried; the first answered last time
  bool discovering_ = false;
  bool searchActive_ = false;
  int serverIndex_ = 0;  // of the server being tried for the current search
  int attempts_ = 0;
  int generation_ = 0;  // counts searches; answers of an older one are ignored
  DirectoryQuery query_;
  int offset_ = 0;
  QPointer<QNetworkReply> searchReply_;
  QList<QPointer<QNetworkReply>> logoReplies_;
  QStringList logosAsked_;
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::DirectoryPage)
