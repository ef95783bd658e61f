/*
 * Keeps two replaceable callbacks in function-local statics; the setters fill them and the public
 * calls test them before use, because calling an empty std::function throws.
 */
#include "MainWindowCalls.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainWindowCalls, "lumiscope.settings.mainwindow")

namespace MainWindowCalls {
namespace {
// GUI thread only, like the pages that call them.
std::function<void()>& hotKeyInfoCall()
{
    static std::function<void()> call;
    return call;
}

std::function<void(const QString&)>& reloadStyleCall()
{
    static std::function<void(const QString&)> call;
    return call;
}
} // namespace

void updateHotKeyInfo()
{
    if (!hotKeyInfoCall()) {
        qCInfo(lcMainWindowCalls) << "no main window: the side bar's hot-key hints are not refreshed";
        return;
    }
    // The first parentheses fetch the slot, the second run it.
    hotKeyInfoCall()();
}

bool reloadStyle(const QString& skin)
{
    if (!reloadStyleCall()) {
        qCWarning(lcMainWindowCalls) << "no main window: skin" << skin << "is not applied";
        return false;
    }
    reloadStyleCall()(skin);
    // True means that the callback ran; it returns nothing, so its outcome is unknown here.
    return true;
}

void setUpdateHotKeyInfo(std::function<void()> call)
{
    hotKeyInfoCall() = std::move(call);
}

void setReloadStyle(std::function<void(const QString&)> call)
{
    reloadStyleCall() = std::move(call);
}

} // namespace MainWindowCalls
