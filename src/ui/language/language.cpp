#include "ui/language/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <array>
#include <memory>
#include <vector>

namespace orvanta {
namespace {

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
};
[[maybe_unused]] constexpr std::array kCoreSentences = {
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
};

std::vector<std::unique_ptr<QTranslator>>& installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}

QLocale ChosenLocale(const QString& choice) {
  const QString trimmed = choice.trimmed();
  if (trimmed.isEmpty() || trimmed.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0) {
    return QLocale::system();
  }
  return QLocale(trimmed);
}

}  // namespace

QString InstallTranslations(const QString& choice) {
  for (auto& translator : installed()) QCoreApplication::removeTranslator(translator.get());
  installed().clear();

  const QLocale locale = ChosenLocale(choice);
  // Our own texts are embedded under :/i18n; English is the source and has no file.
  auto ours = std::make_unique<QTranslator>();
  if (!ours->load(locale, QStringLiteral("orvanta"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    return QStringLiteral("en");
  }
  const QString language = QLocale(ours->language()).name().section(QLatin1Char('_'), 0, 0);
  QCoreApplication::installTranslator(ours.get());
  installed().push_back(std::move(ours));
  // Qt's own dialogs and message-box buttons, from the system's Qt translations.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    installed().push_back(std::move(qt));
  }
  return language.isEmpty() ? locale.name().section(QLatin1Char('_'), 0, 0) : language;
}

namespace {
QString TranslateCoreLine(const QString& english) {
  for (const char* leadIn : kCoreLeadIns) {
    const QString source = QString::fromUtf8(leadIn);
    if (english.startsWith(source)) {
      // A reason is one of the core's sentences; anything else (a name, an address) stays.
      const QString rest = english.mid(source.size());
      return QCoreApplication::translate(kCoreContext, leadIn) +
             (source == QLatin1String("Reason: ") ? TranslateCoreSentence(rest) : rest);
    }
  }
  return english;
}
}  // namespace

QString TranslateCoreText(const QString& english) {
  // A tray hint holds several lines; each may start with a lead-in.
  QStringList lines = english.split(QLatin1Char('\n'));
  for (QString& line : lines) line = TranslateCoreLine(line);
  return lines.join(QLatin1Char('\n'));
}

QString TranslateCoreSentence(const QString& english) {
  const QByteArray source = english.toUtf8();
  return QCoreApplication::translate(kCoreContext, source.constData());
}

}  // namespace orvanta
