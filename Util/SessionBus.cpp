/*
 * Works through one environment variable, so the marker must be set before a D-Bus client reads
 * it; an empty value counts as unset.
 */
#include "SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

namespace lumi {
namespace {
const char* const kVariable = "DBUS_SESSION_BUS_ADDRESS";
const char* const kAbsent = "disabled:";
} // namespace

void disableSessionBusAutolaunch()
{
    if (qEnvironmentVariableIsEmpty(kVariable)) {
        qputenv(kVariable, kAbsent);
    }
}

bool hasSessionBus()
{
    const QByteArray address = qgetenv(kVariable).trimmed();
    return !address.isEmpty() && !address.startsWith(kAbsent);
}

} // namespace lumi
