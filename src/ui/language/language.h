#pragma once
// The program's language: Qt's translators for our texts and Qt's own dialogs, chosen from
// the system locale or from Language= in [Orvanta], and the translation of the texts the
// toolkit-free core composes in English.
#include <QString>

class QCoreApplication;

namespace orvanta {

// `choice` is the Language= value: empty or "system" follows the locale (LANG, LC_MESSAGES,
// LC_ALL, LANGUAGE); "en" keeps the English source texts; otherwise a name such as "ru" or
// "de_DE". Replaces the translators a previous call installed. Returns the language in use
// ("en" when no translation matched).
QString InstallTranslations(const QString& choice);

// The core writes labels such as "Genre: jazz" or "Station: [128 Kbps] Name" in English;
// this swaps the known English lead-in for its translation and keeps the rest.
QString TranslateCoreText(const QString& english);

// A whole English sentence from the core, the recorder, the directory client or the settings
// file (a reason, an error) in the current language; its variable parts (an address, the
// system's own words) stay. An unknown sentence comes back unchanged.
QString TranslateCoreSentence(const QString& english);

}  // namespace orvanta
