/*
 * Keeps the one process-wide pointer through which library code reaches the window, and the
 * base-class answers used while nothing is installed. instance() falls back to a static object of
 * the base class, so its result needs no null check, though the three box getters can still return
 * null. skinName() does not refuse: it answers from the stored settings.
 */
#include "PanelShellCalls.h"

#include <QLoggingCategory>

#include <atomic>

#include "GlobalSettingController.h"

Q_LOGGING_CATEGORY(lcPanelShell, "lumiscope.panels.shell")

namespace {
PanelShellCalls g_refusing;
// Not owning: whoever installed the object must clear or replace the pointer before destroying it.
std::atomic<PanelShellCalls*> g_installed{nullptr};
} // namespace

PanelShellCalls* PanelShellCalls::instance()
{
    // Loaded once, so the pointer tested is the one returned even if setInstance() runs in
    // between.
    PanelShellCalls* installed = g_installed.load();
    return installed ? installed : &g_refusing;
}

void PanelShellCalls::setInstance(PanelShellCalls* calls)
{
    g_installed.store(calls);
}

MessageDialog* PanelShellCalls::addProfileBox()
{
    qCWarning(lcPanelShell) << "the main window's add-profile box is not available in this build";
    return nullptr;
}

MessageDialog* PanelShellCalls::renameProfileBox()
{
    qCWarning(lcPanelShell) << "the main window's rename-profile box is not available in this build";
    return nullptr;
}

MessageDialog* PanelShellCalls::deleteProfileBox()
{
    qCWarning(lcPanelShell) << "the main window's delete-profile box is not available in this build";
    return nullptr;
}

bool PanelShellCalls::updateZoomSliderPos(bool silent)
{
    qCWarning(lcPanelShell) << "the main window's zoom slider is not available in this build; silent =" << silent;
    return false;
}

void PanelShellCalls::updateHotKeyInfo()
{
    qCInfo(lcPanelShell) << "no main window: the side bar's hot-key hints are not refreshed";
}

bool PanelShellCalls::reloadStyle(const QString& skin)
{
    qCWarning(lcPanelShell) << "no main window: skin" << skin << "is not applied";
    return false;
}

QString PanelShellCalls::skinName()
{
    return GlobalSettingController::singleton()->getStyleName();
}
