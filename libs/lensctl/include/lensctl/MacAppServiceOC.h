// Application services for clients of liblensctl: hide or show an application's windows,
// launch an application at login (XDG autostart entry) and the process's CPU load.
#pragma once

#include "lensctl_export.h"

#include <QString>

#include <cstdint>

class LENSCTL_EXPORT MacAppServiceOC {
public:
    MacAppServiceOC() = default;
    void init() {}

    // false hides the front application's windows (remembering it); true shows the one
    // hidden last (this process before any hiding).
    void hideShowWindowFromDock(bool show);
    // Adds or removes the login item of the application named by the setting
    // "loginItem/applicationPath" (default "/Applications/Swivelist.app").
    void setLaunchOnLogin(bool launch);
    // CPU use of this process in percent of one processor (above 100 with several busy
    // threads), or -1.0 on failure.
    float getCPULoading();

    // The application the login item starts, and the autostart entry file that holds it.
    static QString loginItemApplicationPath();
    static QString loginItemFilePath();

private:
    // The process hidden last (high half unused on Linux; low half: its process id).
    uint32_t psnHigh_ = 0;
    uint32_t psnLow_ = 0;
};
