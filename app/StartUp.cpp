/*
 * Startup helpers for the interface translation and the delayed update check. chooseCatalogue
 * tries one catalogue per UI language through a loader supplied by the caller, and
 * installInterfaceTranslator plugs in QTranslator::load. The update check runs from a single-shot
 * timer, so it starts only once the event loop runs, and its exceptions are logged instead of
 * escaping.
 */
#include "StartUp.h"

#include "UpdateManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QTranslator>

#include <exception>

const QString CATALOGUE_zh_CN = QStringLiteral(":/i18n/translations/MIRAVO_zh_CN.qm");
const QString CATALOGUE_es_US = QStringLiteral(":/i18n/translations/MIRAVO_es_US.qm");

QString chooseCatalogue(const QStringList &languages,
                        const std::function<bool(const QString &)> &load)
{
    for (const QString &language : languages) {
        // Binds to one of the two globals; "zh-TW" picks the Chinese catalogue too. A later entry
        // matters only when an earlier load fails.
        const QString &catalogue =
            language.startsWith(QLatin1String("zh")) ? CATALOGUE_zh_CN : CATALOGUE_es_US;
        if (load(catalogue))
            return catalogue;
    }
    return {};
}

bool installInterfaceTranslator(QTranslator &translator, const QStringList &languages)
{
    const QString catalogue = chooseCatalogue(
        languages, [&translator](const QString &path) { return translator.load(path); });
    if (catalogue.isEmpty())
        return false;
    // Installed only after a load succeeded; the translator must live as long as it is installed,
    // as main's local does.
    QCoreApplication::installTranslator(&translator);
    return true;
}

void startUpdateCheck()
{
    if (qEnvironmentVariableIsSet("MIRAVO_NO_UPDATE_CHECK"))
        return;
    // Exceptions are caught here because the timer calls this from the event loop.
    try {
        UpdateManager_to_init();
    } catch (const std::exception &e) {
        qWarning() << "update check failed:" << e.what();
    } catch (...) {
        qWarning() << "update check failed";
    }
}

void armUpdateCheck(QCoreApplication &app, int delayMs)
{
    // The application is the context object, so no call comes once it is gone; a coarse timer may
    // fire a little late.
    QTimer::singleShot(delayMs, Qt::CoarseTimer, &app, &startUpdateCheck);
}
