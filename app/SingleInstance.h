// The later start's end of the single-instance channel, and the names both ends use. The
// semaphore and the socket carry the key "applicationKeyLumiscopeV4" made private to the user:
// the socket lives in the user's runtime folder (or a per-user name in the temporary folder),
// so one user's start never reaches another user's instance.
#pragma once

#include <QString>

class QSystemSemaphore;

namespace SingleInstance {

inline QString key() { return QStringLiteral("applicationKeyLumiscopeV4"); }
// The system semaphore's key (per user).
QString semaphoreKey();
// The local server's full name (a socket path).
QString serverName();

// Asks a running instance to show its main window: true when one answered the connection (the
// command was sent, the caller should exit with 0), false when this start is the instance.
bool handOverToRunningInstance(const QString& serverName, int writeTimeoutMs = 3000);

} // namespace SingleInstance
