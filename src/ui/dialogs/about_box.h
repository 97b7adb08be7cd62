#pragma once
// The About box: the version line, the icon credits, the version history and the
// attribution, composed anew on every click.
#include <QString>
#include <QStringList>
#include <string_view>

namespace orvanta {

// Two characters between lines: line feed, then carriage return (in that order).
inline const QString kAboutSeparator = QStringLiteral("\n\r");
inline constexpr int kAboutPieceCount = 41;

// "major.minor.release.build" when `version` holds four numbers of 0..65535 joined by
// dots; otherwise "0.0.0.0".
QString FormatFileVersion(std::string_view version);

// The version this build carries, as the version label and the About box show it.
QString FileVersionText();

// The 41 pieces of the About text, separators included, for `version`.
QStringList AboutPieces(const QString& version);

// The pieces joined into one text.
QString AboutText(const QString& version);

// The text as the box shows it: the system dialog breaks the line once at each separator,
// where Qt's box would break at the line feed and again at the carriage return.
QString AboutBoxText(const QString& version);

// Shows the About text in a modal box titled with the application title of the moment.
void ShowAboutBox();

}  // namespace orvanta
