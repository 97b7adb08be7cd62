/*
 * Installs the interface translations and puts the core's English texts into the chosen language.
 * Those texts arrive finished, with addresses and numbers filled in, so each known message is
 * turned into a regular expression that recognises the sentence and recovers its variable parts.
 * The English source then serves as the key for Qt's lookup, and the parts are put into the
 * result. Text of several lines is handled line by line, first by lead-in and then by sentence.
 * What fits no message comes back unchanged. The lookups use the translators installed at that
 * moment, so a text fetched earlier keeps its old language.
 */
#include "ui/language/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {
namespace {

// The lookups at run time use this constant, while the tables below spell the context out because
// lupdate reads the literals inside QT_TRANSLATE_NOOP. Both must stay the same: under another
// context the lookup finds nothing and the English text is shown.
constexpr const char* kCoreContext = "orvanta::CoreTexts";

// The lead-ins and sentences of src/metadata and src/playback, in the order they are tried
// (longer before shorter where one starts with another).
constexpr std::array kCoreLeadIns = {
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Now playing: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Genre: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Stream url: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Click to visit "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Station: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Reason: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "(error code: "),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Addresses tried, in order:"),
};
// The sentences the core, the recorder, the directory client and the settings file give as
// reasons, matched whole. %1 and %2 stand for a variable part (an address, a system's own
// words) that stays as it came; %n for a count.
constexpr std::array kCoreMessages = {
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Out of memory."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The stream could not be opened."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The sound output is not ready."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The secure (TLS) connection failed."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Only http: and https: addresses can be played."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The server refused access to the stream."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Timed out: the server did not answer in time."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Not an audio stream."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "No decoder for the stream's format."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The stream could not be started."),
    // why an imported entry was refused
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "no address"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "not http(s)"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "too long"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "unreadable"),
    // why a connection failed
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Timed out: the server stopped sending."),
    QT_TRANSLATE_N_NOOP("orvanta::CoreTexts", "Timed out: the server did not answer within %n s."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The server's answer is not a valid HTTP response (its headers are too long)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The proxy %1 refused the connection to the station: HTTP %2 (proxy authentication "
                      "required)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The proxy %1 refused the connection to the station: HTTP %2."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "Proxy not found: the name of the proxy %1 could not be resolved."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The proxy %1 refused the connection (nothing accepts connections there)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Could not connect to the proxy %1 (%2)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The proxy %1 refused the connection to the station (%2)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The server closed the connection."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Host not found: the server's name could not be resolved (%1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "Connection refused: nothing accepts connections at this address and port."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Could not connect to the server (%1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The server refused the stream: HTTP %1."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "TLS certificate rejected: the server's certificate could not be verified (%1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The secure (TLS) connection failed (%1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Too many redirects."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The server closed the connection without an answer."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The server's answer is not a valid HTTP response (%1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The Proxy setting is not a proxy address (http://host:port or socks5h://host:port)."),
    // why a stream, a station list or an HLS station did not play
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "No decoder for this audio format (content type %1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Not an audio stream: the server sent content type %1."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Timed out: the stream's audio format was not known in time."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Too many playlists and addresses to follow."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The HLS playlist could not be read."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Playlists nest too deeply."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The playlist names no station that could be played."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Not tried: the time limit for starting the station had passed."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "Timed out: the time limit passed before the playlist's addresses could be tried."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cancelled."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Timed out: the HLS station sent no playable segment in time."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The HLS playlist or one of its segments could not be loaded."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Timed out while loading the HLS playlist or a segment."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The HLS segments are encrypted in a way that cannot be played."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The HLS playlist holds no playable audio."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The HLS station could not be played."),
    // why a recording ended
    QT_TRANSLATE_N_NOOP("orvanta::CoreTexts",
                        "Recording stopped: it has made %n files, as many as one recording may make."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Recording stopped: %1"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot create the recording folder %1: %2"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot write %1: %2"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot write %1"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "This stream cannot be recorded."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Unsupported audio format for recording."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "This FFmpeg has no Opus encoder."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot set up an Ogg file: %1"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot set up an Ogg file."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot start the Opus encoder: %1"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Cannot resample the audio for recording."),
    // why a search in the station directory failed
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "Could not find the station directory's servers (the DNS lookup failed). Check your "
                      "internet connection."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "Could not connect to the station directory. Check your internet connection."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The station directory did not answer in time."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The station directory answered with an error (HTTP %1)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "The station directory's answer was too large and was not read."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The station directory's answer could not be read (it is not valid JSON)."),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "The station directory's answer could not be read (it is not a list of stations)."),
    // why the settings file refused a change
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "Unable to write to %1"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts", "This text cannot be stored in the settings file: %1"),
    QT_TRANSLATE_NOOP(
        "orvanta::CoreTexts",
        "This text cannot be stored in the settings file: it holds a line break or a NUL character"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "This text cannot be stored in the settings file: the section name is empty"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "This text cannot be stored in the settings file: the section name holds \"]\""),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "This text cannot be stored in the settings file: the name is empty"),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "This text cannot be stored in the settings file: the name holds \"=\""),
    QT_TRANSLATE_NOOP("orvanta::CoreTexts",
                      "This text cannot be stored in the settings file: the name starts with \"[\" or \";\""),
};
// Added to a connection's reason when the reason does not name the proxy it went through.
constexpr const char* kProxySuffix = QT_TRANSLATE_NOOP("orvanta::CoreTexts", " Proxy: %1.");

// Owns the translators in use. Qt keeps only the pointer given to installTranslator, so an object
// has to stay in this list for as long as it is installed.
std::vector<std::unique_ptr<QTranslator>>& installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}

// An empty choice or "system", in any case and with blanks around it, means the system's locale.
// Anything else is read as a locale name such as "de" or "pt_BR"; QLocale turns a name it does not
// know into the C locale instead of failing.
QLocale ChosenLocale(const QString& choice) {
  const QString trimmed = choice.trimmed();
  if (trimmed.isEmpty() || trimmed.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0) {
    return QLocale::system();
  }
  return QLocale(trimmed);
}

}  // namespace

// Can be called again to change the language, since it starts by removing what an earlier call
// installed. Returns the short code of the language our own texts are now in, "en" when no file of
// ours fits the choice.
QString InstallTranslations(const QString& choice) {
  // Taken out of Qt's list while the objects still exist; the clear() after it destroys them.
  for (auto& translator : installed()) QCoreApplication::removeTranslator(translator.get());
  installed().clear();

  const QLocale locale = ChosenLocale(choice);
  // Our own texts are embedded under :/i18n; English is the source and has no file.
  auto ours = std::make_unique<QTranslator>();
  // load() goes from the specific name to the general one: for Austrian German, orvanta_de_AT is
  // tried before orvanta_de. Without a match the function ends before Qt's own translation is
  // looked for, so Qt's dialogs do not appear in a language the rest of the program lacks.
  if (!ours->load(locale, QStringLiteral("orvanta"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    return QStringLiteral("en");
  }
  // Has to be read before the pointer is moved into the list. The language is taken from the
  // loaded file, not from the request, and cut to its first part: a file marked "de" gives the
  // locale name "de_DE" and so "de".
  const QString language = QLocale(ours->language()).name().section(QLatin1Char('_'), 0, 0);
  QCoreApplication::installTranslator(ours.get());
  installed().push_back(std::move(ours));
  // Qt's own dialogs and message-box buttons, from the system's Qt translations.
  auto qt = std::make_unique<QTranslator>();
  // A missing qtbase file is no error: this translator is dropped and ours stays installed.
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    installed().push_back(std::move(qt));
  }
  return language.isEmpty() ? locale.name().section(QLatin1Char('_'), 0, 0) : language;
}

namespace {

// One message of kCoreMessages as a pattern: its variable parts captured, in order.
struct CorePattern {
  // Points at the literal in kCoreMessages, which lives as long as the program. It is the lookup
  // key too, so it keeps its placeholders.
  const char* source;
  QRegularExpression whole;
  QList<QChar> kinds;  // '1', '2' or 'n', in the order of the captures
  // Characters outside the placeholders, which decide between several matching patterns. "Cannot
  // write %1: %2" has 15 (13 and 2), "Cannot write %1" has 13.
  qsizetype fixedLength = 0;
};

// The patterns are built once, at the first call, and shared afterwards. A message added to
// kCoreMessages gets its pattern here without further code, as long as its placeholders are %1, %2
// or %n.
const std::vector<CorePattern>& CorePatterns() {
  static const std::vector<CorePattern> patterns = [] {
    static const QRegularExpression slot(QStringLiteral("%([12n])"));
    std::vector<CorePattern> out;
    for (const char* message : kCoreMessages) {
      const QString source = QString::fromUtf8(message);
      CorePattern p{message, {}, {}, 0};
      QString regex = QStringLiteral("\\A");
      qsizetype at = 0;
      // Goes through the placeholders from left to right. The text before each one is escaped,
      // because characters such as "." and "(" have a meaning of their own in an expression; a
      // capture group then takes the placeholder's place. Apart from the escaping, "Cannot write
      // %1: %2" becomes \ACannot write (.*?): (.*?)\z with the kinds '1' and '2'.
      for (auto it = slot.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        regex += QRegularExpression::escape(source.mid(at, m.capturedStart() - at));
        p.fixedLength += m.capturedStart() - at;
        // A count has at most nine digits, so it fits the int it is read into later. The other
        // parts take as little as they can: in "Cannot write a: b: c", %1 is "a" and %2 is "b: c".
        const QChar which = m.captured(1).at(0);
        // A count without leading zeros, so that %n gives back the same digits.
        regex += which == QLatin1Char('n') ? QStringLiteral("(0|[1-9][0-9]{0,8})") : QStringLiteral("(.*?)");
        p.kinds << which;
        at = m.capturedEnd();
      }
      // The text after the last placeholder, or the whole message when it has none, as `at` is
      // still 0 then. Unlike $, \z does not accept a line break left over at the end.
      regex += QRegularExpression::escape(source.mid(at)) + QStringLiteral("\\z");
      p.fixedLength += source.size() - at;
      // A variable part may hold line breaks, at which the dot would otherwise stop.
      p.whole = QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
      out.push_back(std::move(p));
    }
    return out;
  }();
  return patterns;
}

// The first lead-in that fits wins, so the order of the table counts. A line with neither a
// lead-in nor the indent is returned as it is, even if it is one of the core's sentences; a bare
// sentence has to go to TranslateCoreSentence.
QString TranslateCoreLine(const QString& english) {
  for (const char* leadIn : kCoreLeadIns) {
    const QString source = QString::fromUtf8(leadIn);
    if (english.startsWith(source)) {
      // A reason is one of the core's sentences; anything else (a name, an address) stays.
      const QString rest = english.mid(source.size());
      // "Reason: Cancelled." has both halves translated, while "Genre: Cancelled." keeps its
      // second half.
      return QCoreApplication::translate(kCoreContext, leadIn) +
             (source == QLatin1String("Reason: ") ? TranslateCoreSentence(rest) : rest);
    }
  }
  // The reason under each address of a station list, indented.
  const QString indent = QStringLiteral("    ");
  // The indent is cut off for the lookup and put back, because the patterns are anchored at the
  // sentence's first letter.
  if (english.startsWith(indent)) return indent + TranslateCoreSentence(english.mid(indent.size()));
  return english;
}
}  // namespace

// Splitting and joining use the same character, so the number of lines and the empty ones among
// them are kept.
QString TranslateCoreText(const QString& english) {
  // A tray hint holds several lines; each may start with a lead-in.
  QStringList lines = english.split(QLatin1Char('\n'));
  for (QString& line : lines) line = TranslateCoreLine(line);
  return lines.join(QLatin1Char('\n'));
}

namespace {
// Returns nothing when no message fits. The caller can thus tell an unknown sentence from a known
// one whose translation equals the English.
std::optional<QString> TranslateKnownSentence(const QString& english) {
  // Where two messages fit ("Recording stopped: %1" and its longer sibling), the one with
  // more fixed words is the message.
  const CorePattern* best = nullptr;
  QRegularExpressionMatch bestMatch;
  for (const CorePattern& p : CorePatterns()) {
    // A pattern that could not win is not matched at all. With equal lengths the earlier message
    // stays. "Cannot write /a.ogg: disk full" fits two messages, and 15 fixed characters beat 13,
    // so the path and the reason are captured apart.
    if (best != nullptr && p.fixedLength <= best->fixedLength) continue;
    QRegularExpressionMatch m = p.whole.match(english);
    if (m.hasMatch()) {
      best = &p;
      bestMatch = m;
    }
  }
  if (best == nullptr) return std::nullopt;
  // -1 tells translate() that there is no count. A real count, 0 included, selects the plural form
  // and replaces %n.
  int count = -1;
  QStringList parts(2);
  // Group 0 is the whole match, so group i + 1 belongs to kinds[i]. The placeholder's own digit
  // chooses the place, %1 in parts[0] and %2 in parts[1]; a third number would need a longer list
  // here and a wider slot expression.
  for (int i = 0; i < best->kinds.size(); ++i) {
    const QString captured = bestMatch.captured(i + 1);
    if (best->kinds[i] == QLatin1Char('n')) {
      count = captured.toInt();
    } else {
      parts[best->kinds[i].digitValue() - 1] = captured;
    }
  }
  // The key is the source with its placeholders; the filled-in sentence would not be found. As
  // arg() goes by number, a translation may put %2 before %1.
  const QString translated = QCoreApplication::translate(kCoreContext, best->source, nullptr, count);
  // One pass over the placeholders: a captured text holding "%2" stays as it is.
  if (best->kinds.contains(QLatin1Char('2'))) return translated.arg(parts[0], parts[1]);
  // arg() is called only where the message has a placeholder, since Qt prints a warning when there
  // is none to replace.
  if (best->kinds.contains(QLatin1Char('1'))) return translated.arg(parts[0]);
  return translated;
}
}  // namespace

// The text is tried as it stands first, and only when it fits no message is a proxy suffix looked
// for. "The server closed the connection. Proxy: host:3128." is then split into the known sentence
// and the address "host:3128"; sentence and suffix are translated separately and the address goes
// in unchanged.
QString TranslateCoreSentence(const QString& english) {
  if (auto known = TranslateKnownSentence(english)) return *known;
  // A reason with the proxy's address added behind it.
  const QString proxy = QString::fromUtf8(kProxySuffix).section(QLatin1Char('%'), 0, 0);
  // Looks for the suffix up to its placeholder, " Proxy: ", and takes the last place it occurs.
  // `at` must be above 0 so that a sentence stands before it, and the closing dot is required
  // because it belongs to the suffix and is chopped off below.
  const qsizetype at = english.lastIndexOf(proxy);
  if (at > 0 && english.endsWith(QLatin1Char('.'))) {
    // If the front part is unknown, the suffix is not translated either, so the result does not
    // mix two languages.
    if (auto known = TranslateKnownSentence(english.left(at))) {
      const QString address = english.mid(at + proxy.size()).chopped(1);
      return *known + QCoreApplication::translate(kCoreContext, kProxySuffix).arg(address);
    }
  }
  return english;
}

}  // namespace orvanta
