// MainWindowCalls: what the setting pages ask of the main window (refresh the side bar's
// hot-key hints, apply a skin). The main window lives in the program, above this library, so
// it installs its calls here when it is built; until then each call logs that it has no main
// window and does nothing, as the pages do while the main window does not exist.
#pragma once

#include <QString>

#include <functional>

namespace MainWindowCalls {

// LumiscopeV4::updateHotKeyInfo: the side bar re-reads the hot keys it shows.
void updateHotKeyInfo();
// LumiscopeV4::reloadStyle: applies the skin ("Skin00" or "Skin01") and stores it; false (with
// a log line) when no main window installed the call.
bool reloadStyle(const QString& skin);

// Installs the main window's calls (empty functions remove them).
void setUpdateHotKeyInfo(std::function<void()> call);
void setReloadStyle(std::function<void(const QString&)> call);

} // namespace MainWindowCalls
