// The About box's text, composed from the build's version, credits and history.
#include "ui/dialogs/about_box.h"

#include <QCoreApplication>
#include <charconv>
#include <vector>

#include "orvanta/build_config.h"
#include "ui/dialogs/notices.h"

namespace orvanta {

// Composes the About box's text and shows it. The build's version string is split at its dots and
// checked, then becomes one piece of a list that also holds the credits and the history. That list
// is joined into one string, its separators are reduced to plain line feeds, and the result goes
// into a notice. No state is kept between calls, so the text follows the translation in force when
// the box is opened.
QString FormatFileVersion(std::string_view version) {
  const QString unreadable = QStringLiteral("0.0.0.0");
  std::vector<unsigned> parts;
  std::size_t start = 0;
  // The bound includes size() itself so that a trailing dot still yields a last, empty part:
  // "1.2.3." is refused for that part, and so is an empty string. After the final part, start is
  // size() + 1 and the loop ends.
  while (start <= version.size()) {
    std::size_t end = version.find('.', start);
    if (end == std::string_view::npos) end = version.size();
    const std::string_view part = version.substr(start, end - start);
    unsigned value = 0;
    // For an unsigned value from_chars takes digits only, with no sign or leading space, and stops
    // at the first other character. "12b" therefore leaves ptr short of the end, and a number too
    // large for unsigned sets ec.
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A version resource holds 16-bit numbers; anything else is not a version.
    if (part.empty() || ec != std::errc{} || ptr != part.data() + part.size() || value > 0xFFFF) {
      return unreadable;
    }
    parts.push_back(value);
    start = end + 1;
  }
  // "1.2.3" passes the checks on its parts and is turned down here, for having three of them.
  if (parts.size() != 4) return unreadable;
  return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString FileVersionText() {
  return FormatFileVersion(build::kVersion);
}

namespace {
// The build's default credit lines; a build that sets its own keeps them as written.
[[maybe_unused]] constexpr const char* kDefaultCredits[] = {
    QT_TRANSLATE_NOOP(
        "orvanta::AboutBox",
        "Icons: drawn for Orvanta by Morvessa (menu and button pictures), Orvanta logo by Morvessa."),
    QT_TRANSLATE_NOOP("orvanta::AboutBox",
                      "Made by Morvessa. Orvanta is free software; streams belong to their stations."),
};

// Looks the line up at run time. The context must equal the one in the QT_TRANSLATE_NOOP marks, or
// no translation is found; a line without a translation comes back unchanged.
QString Credit(const char* line) {
  constexpr const char* kContext = "orvanta::AboutBox";
  return QCoreApplication::translate(kContext, line);
}
}  // namespace

QStringList AboutPieces(const QString& version) {
  // The history stays in the words it was first written in.
  const QStringList laterLines = {
      Credit(build::kIconCredit),
      QStringLiteral("История версий:"),
      QStringLiteral("1.0.7950.25842 (2021.10.08) - баг-фиксы!"),
      QStringLiteral("1.0.7950.24361 (2021.10.07) - Редизайн, баг-фиксы!"),
      QStringLiteral("1.0.7430.35726 (2020.05.05) - Появилась возможность скрывать иконку приложения в трее "
                     "Windows (рядом с часами)."),
      QStringLiteral("При этом рекомендуем включить виджет приложения! Небольшой редизайн."),
      QStringLiteral("1.0.7427.19098 (2020.05.04) - Улучшения! Баг фиксы!"),
      QStringLiteral("1.0.7293.59598 (2019.12.20) - Улучшения! Баг фиксы!"),
      QStringLiteral("1.0.7286.64518 (2019.12.13) - Редизайн. Автозагрузка вместе с Windows. Баг фиксы!"),
      QStringLiteral("1.0.7284.20121 (2019.12.11) - Улучшения! Баг фиксы!"),
      QStringLiteral("1.0.7280.60741 (2019.12.08) - отладка виджета рабочего стола! Баг фиксы!"),
      QStringLiteral("1.0.7279.1076 (2019.12.06) - редизайн виджета, мелкие изменения, баг-фиксы."),
      QStringLiteral("1.0.7273.56265 (2019.11.30) - добавлен виджет для рабочего стола, мелкие изменения и "
                     "улучшения, баг-фиксы."),
      QStringLiteral("1.0.7270.13020 (2019.11.27) - мелкие изменения, баг-фиксы."),
      QStringLiteral("1.0.7259.8314 (2019.11.16) - Запуск только одной копии программы из текущей папки. "
                     "Изменен цвет спектра анимации, баг-фиксы."),
      QStringLiteral("1.0.7257.34287 (2019.11.14) - Редизайн, изменения, улучшения и баг-фиксы."),
      QStringLiteral("1.0.7251.1027 (2019.11.08) - Изменения, улучшения. Добавлена визулизация аудио."),
      QStringLiteral("1.0.0.0 (2019.10.26) - начало. Прототип."),
      Credit(build::kAttribution),
  };
  // The first line is three pieces: prefix, version, rest.
  QStringList pieces = {
      QStringLiteral("Orvanta ["), version,
      QCoreApplication::translate("orvanta::AboutBox", "] - internet radio client by Morvessa.")};
  // The separator goes in front of each line, so the text does not end with one. With 19 later
  // lines this gives 3 + 19 * 2 = 41 pieces, the number kAboutPieceCount states; adding a history
  // line raises it by two.
  for (const QString& line : laterLines) pieces << kAboutSeparator << line;
  return pieces;
}

QString AboutText(const QString& version) {
  return AboutPieces(version).join(QString());
}

// Replaces the two-character separator as a unit, leaving one line break where it stood.
QString AboutBoxText(const QString& version) {
  return AboutText(version).replace(kAboutSeparator, QStringLiteral("\n"));
}

void ShowAboutBox() {
  Notice notice;
  notice.caption = ApplicationTitle();
  notice.text = AboutBoxText(FileVersionText());
  notice.icon = NoticeIcon::None;
  ShowNotice(notice);
}

}  // namespace orvanta
