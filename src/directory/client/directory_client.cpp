/*
 * Runs station searches, click reports and logo loads over HTTP, with get() applying the time and
 * size limits to all three. search() stores the query in members and sends it at once when servers
 * are known; otherwise DNS lookups run first and serversFound() sends whatever query is waiting by
 * then. searchAnswered() moves on to the next server after a failed request, or hands the body to
 * ReadSearchAnswer() and emits the page. generation_ and searchActive_ are the shared state that
 * decides whether a reply or a finished lookup still matters, so they must change before anything
 * is aborted or emitted.
 */
#include "directory/client/directory_client.h"

#include <QBuffer>
#include <QDnsLookup>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "directory/station_names.h"
#include "orvanta/build_config.h"

namespace orvanta {
namespace {

// Asked first; the address records of kAllServersName are looked up when this one yields no host.
const QString kServiceRecord = QStringLiteral("_api._tcp.radio-browser.info");
const QString kAllServersName = QStringLiteral("all.api.radio-browser.info");
constexpr int kMaxLogoSidePx = 4096;  // a larger picture is not decoded at all
constexpr int kLogoSidePx = 64;       // logos are kept at most this large

bool IsHttp(const QString& url) {
  return directory::IsHttpUrl(url.toStdString());
}

// A missing field, null or a number reads as empty. Trimming makes a name of blanks empty too, so
// ReadSearchAnswer() skips that entry.
QString StringField(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString().trimmed() : QString();
}

// Gives 0 for a missing field, a number sent as a string, and values that are negative or from
// 1e15 up. The range check comes before the cast because converting a double that does not fit the
// integer is undefined. Fractions are cut: 128.7 becomes 128.
qint64 NumberField(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return 0;
  const double d = v.toDouble();
  return d > 0 && d < 1e15 ? static_cast<qint64>(d) : 0;
}

// "d.c.b.a.in-addr.arpa" for the reverse lookup of an IPv4 address.
QString ReverseName(const QHostAddress& address) {
  // The lowest byte comes first, as reverse names need it: 0x01020304 gives 4.3.2.1.in-addr.arpa.
  const quint32 ip = address.toIPv4Address();
  return QStringLiteral("%1.%2.%3.%4.in-addr.arpa")
      .arg(ip & 0xFF)
      .arg((ip >> 8) & 0xFF)
      .arg((ip >> 16) & 0xFF)
      .arg((ip >> 24) & 0xFF);
}

// DNS names may end in the root's dot. Without it the same host compares equal in the duplicate
// checks and fits into a URL.
QString WithoutTrailingDot(QString name) {
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  return name;
}

}  // namespace

DirectoryClient::DirectoryClient(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {
  // Lets pageReady carry its page through queued connections.
  qRegisterMetaType<DirectoryPage>();
  // Redirects only to the same or a safer scheme; TLS is verified (the default).
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

DirectoryClient::~DirectoryClient() {
  // Aborting can run the finished handlers at once, so it is done while the members they read
  // still exist.
  cancel();
  cancelLogos();
}

// Drops servers found earlier. An empty URL brings the lookup back, since the next search() then
// finds neither a fixed server nor a list.
void DirectoryClient::setFixedServer(const QUrl& base) {
  fixedServer_ = base;
  servers_.clear();
}

void DirectoryClient::useServers(const QList<QUrl>& servers) {
  fixedServer_.clear();
  servers_ = servers;
  serverIndex_ = 0;
}

void DirectoryClient::setNameserver(const QHostAddress& address) {
  nameserver_ = address;
}

// Builds on the path of the base URL: a server at /api/ and one at /api both give
// /api/json/stations/search. Empty filters are left out of the query.
QUrl DirectoryClient::SearchUrl(const QUrl& server, const DirectoryQuery& query, int offset) {
  QUrl url = server;
  QString path = url.path();
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/json/stations/search"));
  QStringList parts;
  const auto add = [&parts](const char* key, const QString& value) {
    // Encoded by hand: QUrlQuery leaves "+" alone, which servers read as a blank.
    parts << QLatin1String(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
  };
  if (!query.name.isEmpty()) add("name", query.name);
  if (!query.tag.isEmpty()) add("tag", query.tag);
  if (!query.countryCode.isEmpty()) add("countrycode", query.countryCode);
  if (!query.language.isEmpty()) add("language", query.language);
  add("limit", QString::number(kPageSize));
  add("offset", QString::number(offset));
  add("hidebroken", QStringLiteral("true"));
  add("order", QStringLiteral("clickcount"));
  add("reverse", QStringLiteral("true"));
  // The values are already percent-encoded, and tolerant mode keeps those escapes: a name "R&B"
  // stays R%26B and does not split into two parameters.
  url.setQuery(parts.join(QLatin1Char('&')), QUrl::TolerantMode);
  return url;
}

// Expects a fresh page, as stations and skipped are added to; the offset is the caller's to set.
// On failure the page is left untouched. An empty array is a success without stations.
bool DirectoryClient::ReadSearchAnswer(const QByteArray& body, DirectoryPage& page, QString& error) {
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // The parser takes only arrays and objects: a lone number or string is JSON all the
    // same, just not the list asked for.
    QJsonParseError asElement{};
    // For example, 42 fails alone but [42] parses, which gives kWrongType; a cut-off [1, fails
    // both ways and gives kMalformed.
    QJsonDocument::fromJson("[" + body + "]", &asElement);
    error = QString::fromLatin1(asElement.error == QJsonParseError::NoError ? kWrongType : kMalformed);
    return false;
  }
  if (!doc.isArray()) {
    error = QString::fromLatin1(kWrongType);
    return false;
  }
  const QJsonArray entries = doc.array();
  // Counts the raw entries, before any are skipped: 50 entries with 3 skipped give 47 stations and
  // still more = true. The next page therefore starts at offset + kPageSize, not at offset +
  // stations.size().
  page.more = entries.size() >= kPageSize;
  for (const QJsonValue& value : entries) {
    if (!value.isObject()) {
      ++page.skipped;
      continue;
    }
    const QJsonObject o = value.toObject();
    DirectoryStation s;
    s.name = StringField(o, "name");
    s.url = StringField(o, "url_resolved");
    if (s.url.isEmpty()) s.url = StringField(o, "url");
    if (s.name.isEmpty() || !IsHttp(s.url)) {
      ++page.skipped;
      continue;
    }
    s.uuid = StringField(o, "stationuuid");
    s.country = StringField(o, "country");
    s.countryCode = StringField(o, "countrycode");
    s.language = StringField(o, "language");
    s.codec = StringField(o, "codec");
    s.tags = StringField(o, "tags");
    s.favicon = StringField(o, "favicon");
    // A bad logo address costs the station its logo, not its place in the list.
    if (!IsHttp(s.favicon)) s.favicon.clear();
    // Capped while still 64 bits wide, because NumberField() can return values beyond int:
    // 3000000000 becomes 100000.
    s.bitrate = static_cast<int>(std::min<qint64>(NumberField(o, "bitrate"), 100000));
    s.clickCount = NumberField(o, "clickcount");
    page.stations << s;
  }
  return true;
}

// ---- requests ----

QNetworkReply* DirectoryClient::get(const QUrl& url, qint64 maxBytes, const QByteArray& accept,
                                    std::function<void(QNetworkReply*, bool, bool, const QByteArray&)> done) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QStringLiteral("Orvanta/") + QLatin1String(build::kVersion));
  request.setRawHeader("Accept", accept);
  QNetworkReply* reply = network_->get(request);

  // Shared by the handlers below, which use the flags to tell the client's own aborts from network
  // errors.
  struct State {
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
  };
  auto state = std::make_shared<State>();
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, reply, [reply, state] {
    // Set before abort(), which can emit finished at once; the finished handler reads the flag.
    state->timedOut = true;
    reply->abort();
  });
  timer->start(timeoutMs_);
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, maxBytes] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Refuses an answer by its announced length before the body is collected. Without that header
    // the counting in readyRead enforces the limit.
    if (length.isValid() && length.toLongLong() > maxBytes) {
      state->tooLarge = true;
      reply->abort();
    }
  });
  // Read as it arrives, so an endless answer never grows past the limit.
  connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes] {
    if (state->tooLarge) return;
    // Asks for one byte more than is allowed, so a body of exactly maxBytes passes and a longer
    // one shows itself. With a limit of 262144 and 262000 bytes held, up to 145 are read, and
    // 262145 in total means too large.
    state->body += reply->read(maxBytes + 1 - state->body.size());
    if (state->body.size() > maxBytes) {
      state->tooLarge = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, state, timer, maxBytes, done = std::move(done)] {
    timer->stop();
    // Picks up what arrived after the last readyRead. An aborted reply is closed and cannot be
    // read.
    if (!state->tooLarge && !state->timedOut && reply->isOpen()) {
      state->body += reply->read(maxBytes + 1 - state->body.size());
      if (state->body.size() > maxBytes) state->tooLarge = true;
    }
    // The reply is valid during this call and goes away afterwards, so a callback must not keep
    // it.
    done(reply, state->timedOut, state->tooLarge, state->body);
    reply->deleteLater();
  });
  return reply;
}

void DirectoryClient::search(const DirectoryQuery& query, int offset) {
  // Comes first, so that the old reply is judged against the new generation and cannot touch the
  // state set below.
  cancel();
  query_ = query;
  offset_ = offset;
  searchActive_ = true;
  attempts_ = 0;
  if (!fixedServer_.isEmpty()) servers_ = {fixedServer_};
  if (servers_.isEmpty()) {
    // A lookup begun for an earlier search is reused: serversFound() sends the query stored now.
    if (!discovering_) discoverServers();
    return;  // the search goes out once the servers are known
  }
  startSearchRequest();
}

void DirectoryClient::cancel() {
  // Raised before abort(), whose finished handler may run inside that call and must already see
  // itself as outdated. A DNS lookup under way is not stopped; its servers are kept for the next
  // search.
  ++generation_;
  searchActive_ = false;
  if (QNetworkReply* reply = searchReply_.data()) {
    searchReply_ = nullptr;
    reply->abort();
  }
}

void DirectoryClient::startSearchRequest() {
  ++attempts_;
  // servers_ must not be empty here, or the modulo divides by zero; the callers check that first.
  const QUrl server = servers_.at(serverIndex_ % servers_.size());
  const int generation = generation_;
  searchReply_ =
      get(SearchUrl(server, query_, offset_), kMaxAnswerBytes, "application/json",
          [this, generation](QNetworkReply* reply, bool timedOut, bool tooLarge, const QByteArray& body) {
            if (generation != generation_ || !searchActive_) return;  // cancelled or replaced
            searchReply_ = nullptr;
            searchAnswered(reply, timedOut, tooLarge, body);
          });
}

void DirectoryClient::searchAnswered(QNetworkReply* reply, bool timedOut, bool tooLarge,
                                     const QByteArray& body) {
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Checked before the reply's error, because the client's own abort also sets one. An oversized
  // answer ends the search without trying another server.
  if (tooLarge) {
    failSearch(QString::fromLatin1(kTooLarge));
    return;
  }
  QString problem;
  if (timedOut) {
    problem = QString::fromLatin1(kTimedOut);
  } else if (status >= 400) {
    problem = QString::fromLatin1(kHttpError).arg(status);
  } else if (reply->error() != QNetworkReply::NoError || status == 0) {
    problem = QString::fromLatin1(kNoConnection);
  }
  if (!problem.isEmpty()) {
    // One server failing is no reason to give up while others are left to try.
    if (attempts_ < servers_.size()) {
      // With three servers and index 2, the tries go 2, 0, 1; after the third, attempts_ is 3 and
      // the search fails with the last problem. The index is kept, so the next search starts at
      // the server that answered.
      serverIndex_ = (serverIndex_ + 1) % servers_.size();
      startSearchRequest();
      return;
    }
    failSearch(problem);
    return;
  }
  DirectoryPage page;
  page.offset = offset_;
  QString error;
  if (!ReadSearchAnswer(body, page, error)) {
    failSearch(error);
    return;
  }
  // Cleared before the signal, so a slot may start a new search without having it switched off on
  // return. failSearch() keeps the same order.
  searchActive_ = false;
  emit pageReady(page);
}

void DirectoryClient::failSearch(const QString& message) {
  searchActive_ = false;
  emit searchFailed(message);
}

void DirectoryClient::reportClick(const QString& uuid) {
  static const QRegularExpression kUuid(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
  // The uuid goes into the path as it is, so characters such as / or ? are refused.
  if (!kUuid.match(uuid).hasMatch()) return;
  QUrl server = fixedServer_.isEmpty()
                    ? (servers_.isEmpty() ? QUrl() : servers_.at(serverIndex_ % servers_.size()))
                    : fixedServer_;
  // A click is dropped when no server is known yet; it does not start a lookup.
  if (server.isEmpty()) return;
  QString path = server.path();
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  server.setPath(path + QStringLiteral("/json/url/") + uuid);
  server.setQuery(QString());
  get(server, kMaxAnswerBytes, "application/json", [](QNetworkReply*, bool, bool, const QByteArray&) {});
}

// ---- logos ----

void DirectoryClient::fetchLogo(const QString& url) {
  if (!IsHttp(url) || logosAsked_.contains(url)) return;
  // Noted before the outcome is known, so a logo that fails is not asked for again until
  // cancelLogos().
  logosAsked_ << url;
  QNetworkReply* reply =
      get(QUrl(url), kMaxLogoBytes, "image/*",
          [this, url](QNetworkReply* r, bool timedOut, bool tooLarge, const QByteArray& body) {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (timedOut || tooLarge || r->error() != QNetworkReply::NoError || status >= 400) return;
            QBuffer buffer;
            buffer.setData(body);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // Gets the dimensions without decoding the picture, so a small file that unpacks to a
            // huge image is turned away first. A picture whose size cannot be told is dropped too.
            const QSize size = reader.size();
            if (!size.isValid() || size.width() > kMaxLogoSidePx || size.height() > kMaxLogoSidePx) return;
            // Shrinks only, keeping the proportions: 128 x 32 becomes 64 x 16, while 48 x 48 stays
            // as it is.
            if (size.width() > kLogoSidePx || size.height() > kLogoSidePx)
              reader.setScaledSize(size.scaled(kLogoSidePx, kLogoSidePx, Qt::KeepAspectRatio));
            const QImage logo = reader.read();
            if (!logo.isNull()) emit logoReady(url, logo);
          });
  // Replies already deleted have left null pointers; removing them keeps the list from growing.
  logoReplies_.removeAll(nullptr);
  logoReplies_ << reply;
}

void DirectoryClient::cancelLogos() {
  // Works on a copy, so that handlers run by abort() cannot disturb the loop.
  const QList<QPointer<QNetworkReply>> replies = logoReplies_;
  logoReplies_.clear();
  for (const QPointer<QNetworkReply>& reply : replies) {
    if (reply) reply->abort();
  }
  // Aborted logos may be asked for again.
  logosAsked_.clear();
}

// ---- finding the servers ----

void DirectoryClient::discoverServers() {
  // Stays true through the fallback lookups until serversFound(), which keeps search() from
  // starting a second discovery.
  discovering_ = true;
  auto* lookup = new QDnsLookup(QDnsLookup::SRV, kServiceRecord, this);
  if (!nameserver_.isNull()) lookup->setNameserver(nameserver_);
  connect(lookup, &QDnsLookup::finished, this, [this, lookup] {
    lookup->deleteLater();
    QStringList hosts;
    if (lookup->error() == QDnsLookup::NoError) {
      for (const QDnsServiceRecord& record : lookup->serviceRecords()) {
        const QString host = WithoutTrailingDot(record.target());
        if (!host.isEmpty() && !hosts.contains(host)) hosts << host;
      }
    }
    // A failed lookup and an empty answer are treated alike.
    if (hosts.isEmpty()) {
      fallBackToAddressRecords();
    } else {
      serversFound(hosts);
    }
  });
  lookup->lookup();
}

void DirectoryClient::fallBackToAddressRecords() {
  auto* lookup = new QDnsLookup(QDnsLookup::A, kAllServersName, this);
  if (!nameserver_.isNull()) lookup->setNameserver(nameserver_);
  connect(lookup, &QDnsLookup::finished, this, [this, lookup] {
    lookup->deleteLater();
    QList<QHostAddress> addresses;
    if (lookup->error() == QDnsLookup::NoError) {
      for (const QDnsHostAddressRecord& record : lookup->hostAddressRecords()) addresses << record.value();
    }
    if (addresses.isEmpty()) {
      // Still reported, so that discovery ends and a waiting search fails with kNoServers.
      serversFound({});
      return;
    }
    // TLS needs each server's name: the reverse lookup of its address gives it.
    auto names = std::make_shared<QStringList>();
    // Set to the full count before any reverse lookup starts. Failed ones count down too: with
    // three addresses and one failure it goes 3, 2, 1, 0, and the last to finish delivers the
    // names found.
    auto pending = std::make_shared<int>(static_cast<int>(addresses.size()));
    for (const QHostAddress& address : addresses) {
      auto* reverse = new QDnsLookup(QDnsLookup::PTR, ReverseName(address), this);
      if (!nameserver_.isNull()) reverse->setNameserver(nameserver_);
      connect(reverse, &QDnsLookup::finished, this, [this, reverse, names, pending] {
        reverse->deleteLater();
        if (reverse->error() == QDnsLookup::NoError) {
          for (const QDnsDomainNameRecord& record : reverse->pointerRecords()) {
            const QString host = WithoutTrailingDot(record.value());
            if (!host.isEmpty() && !names->contains(host)) *names << host;
          }
        }
        if (--*pending == 0) serversFound(*names);
      });
      reverse->lookup();
    }
  });
  lookup->lookup();
}

void DirectoryClient::serversFound(QStringList hosts) {
  discovering_ = false;
  // A random order spreads the clients over the servers, as the directory asks.
  std::shuffle(hosts.begin(), hosts.end(), *QRandomGenerator::global());
  servers_.clear();
  for (const QString& host : hosts) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    if (url.isValid()) servers_ << url;
  }
  serverIndex_ = 0;
  // The search was cancelled during the lookup; the servers stay for the next one.
  if (!searchActive_) return;
  // The empty list makes the next search() look the servers up again.
  if (servers_.isEmpty()) {
    failSearch(QString::fromLatin1(kNoServers));
  } else {
    startSearchRequest();
  }
}

}  // namespace orvanta
