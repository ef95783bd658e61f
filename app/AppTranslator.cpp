/*
 * Loads a translation file into a new translator and swaps it for the installed one only after the
 * load succeeded.
 */
#include "AppTranslator.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace lumi::app {

bool applyLanguage(const QString& resourcesDir, const QString& language)
{
    static std::unique_ptr<QTranslator> installed;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = resourcesDir + QStringLiteral("/Ts");
    if (!translator->load(language, folder) && !translator->load(QStringLiteral("en_US"), folder)) {
        LOG(WARNING) << "no translation in " << folder << " for " << language;
        return false;
    }
    // installTranslator takes no ownership, so `installed` keeps the object alive; the old one is
    // removed before the assignment deletes it.
    QCoreApplication::installTranslator(translator.get());
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
    }
    installed = std::move(translator);
    return true;
}

} // namespace lumi::app
