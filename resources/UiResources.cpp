/*
 * Reads a skin's style sheet from Qt resources compiled into the program, registering them first.
 */
#include "UiResources.h"

#include <QFile>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerUiResources()
{
    Q_INIT_RESOURCE(skins);
    Q_INIT_RESOURCE(images);
}

namespace lumi {

void initUiResources()
{
    static std::once_flag once;
    // Concurrent first callers block until registration has finished, so none returns with the
    // resources half registered.
    std::call_once(once, registerUiResources);
}

QString builtInStyleSheet(const QString& skin)
{
    initUiResources();
    QFile file(QStringLiteral(":/Resource/") + skin + QStringLiteral("/allStyle.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    return QString::fromLatin1(file.readAll());
}

} // namespace lumi
