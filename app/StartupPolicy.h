// The decisions of the program's start-up that depend only on their inputs: the interface
// language, the low-specification machine, the version from "ApInfo.ini", and the plug-in
// path of the media engine.
#pragma once

#include <QString>
#include <QStringList>

namespace StartupPolicy {

// The 16 interface languages in the order the system locale is matched ("en_US" first).
const QStringList& localeTable();

// Stored language "Unknown" or empty: resolved from the system locale name; any other stored
// value is kept unchanged.
QString resolveLanguage(const QString& storedLanguage, const QString& systemLocaleName);

// 1 to 3 processors, a clock above 0 and below 1.6 GHz, or memory above 0 and below 4 GB.
// A failed probe (-1) never counts.
bool isLowSpecification(int cpuCount, double clockGHz, double memoryGB);

// "version" of group "Ver" in <appDir>/../Resources/ApInfo.ini; "v4.0.58.4" when absent.
QString readVersion(const QString& applicationDir);
QString defaultVersion();
// The version the analytics report: every "v" and "V" removed.
QString analyticsVersion(const QString& version);

// GST_PLUGIN_PATH with our plug-in folder appended (Debian's system plug-ins stay reachable
// through GST_PLUGIN_SYSTEM_PATH, which is left alone).
QString pluginPathValue(const QString& existing, const QString& pluginFolder);
// Our plug-in folder beside the program: <appDir>/../lib/gstreamer-1.0.
QString pluginFolder(const QString& applicationDir);
// Sets GST_PLUGIN_PATH for this process.
void prepareEngineEnvironment(const QString& applicationDir);

} // namespace StartupPolicy
