#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;
class QTranslator;

// Catalogues of the interface translation.
extern const QString CATALOGUE_zh_CN;
extern const QString CATALOGUE_es_US;

// Walks the UI languages in order: an entry beginning with "zh" tries the Chinese catalogue,
// any other the English one. Returns the first catalogue that loads, or an empty text.
QString chooseCatalogue(const QStringList &languages,
                        const std::function<bool(const QString &)> &load);

// Loads the catalogue chosen for the languages into the translator and installs it.
// False when no catalogue loaded; then the source texts show.
bool installInterfaceTranslator(QTranslator &translator, const QStringList &languages);

// Runs the update check, unless MIRAVO_NO_UPDATE_CHECK is set. Never throws.
void startUpdateCheck();

// Arms the single-shot timer that runs the update check once the event loop runs.
void armUpdateCheck(QCoreApplication &app, int delayMs = 2000);
