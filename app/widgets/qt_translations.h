// Qt's own texts (the file and print dialogs, the buttons of message boxes,
// the context menus of edits) in the interface language: Qt's translations
// of its base module ("qtbase_de.qm" and so on, Debian package
// qt6-translations-l10n) are loaded for the language and replaced when the
// language changes. English needs none.
#pragma once

#include <QString>

namespace velta::app {

// The language code of an interface language index (0 "de", 1 "en",
// 2 "bg", 3 "da"; "en" for any other).
QString QtLanguageCode(int language);

// Installs Qt's translations for the interface language in place of those
// installed before. False when the language needs a file that is missing
// (Qt's texts then stay English).
bool ApplyQtTranslations(int language);

}  // namespace velta::app
