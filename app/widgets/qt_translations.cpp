/*
 * Picks the file of Qt's own translations for a language index and keeps at most one such
 * translator installed, swapping it on each call.
 */
#include "app/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace velta::app {

QString QtLanguageCode(int language) {
  switch (language) {
    case 0: return QStringLiteral("de");
    case 2: return QStringLiteral("bg");
    case 3: return QStringLiteral("da");
    default: return QStringLiteral("en");
  }
}

bool ApplyQtTranslations(int language) {
  // One translator for the process, owned by the application.
  static QTranslator* installed = nullptr;
  // The old translator goes before the new file is tried, so after a failed load Qt's texts fall
  // back to English instead of staying in the previous language.
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const QString code = QtLanguageCode(language);
  if (code == QLatin1String("en")) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return true;
}

}  // namespace velta::app
