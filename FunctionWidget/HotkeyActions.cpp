/*
 * Builds a constant table with one row per hot-key action and looks rows up by type. A row holds
 * plain data plus five function pointers that reach the settings controller only when they are
 * called, so the table itself keeps no setting and cannot go stale. A settings row finds its
 * action once and then reads and stores through those pointers.
 */
#include "HotkeyActions.h"

#include <QtGlobal>

#include "GlobalSettingController.h"

namespace HotkeyActions {
namespace {

GlobalSettingController* store()
{
    return GlobalSettingController::singleton();
}

// NAME is pasted into the accessor names: EptzScene01 yields getHotkeyEptzScene01Key and
// setHotkeyAllowEptzScene01. The lambdas capture nothing, which is what lets them convert to the
// plain function pointers of Action. QT_TRANSLATE_NOOP only marks the text for extraction; whoever
// shows it must translate it.
#define LUMI_ACTION(TYPE, TEXT, KEY, GA, NAME)                                          \
    Action{GlobalType::TYPE, QT_TRANSLATE_NOOP("widgetHotkeyItem", TEXT), KEY, GA,      \
           [] { return store()->getHotkey##NAME##Key(); },                              \
           [] { return store()->getHotkey##NAME##Modifiers(); },                        \
           [] { return store()->getHotkeyAllow##NAME(); },                              \
           [](int k, int m) { store()->setHotkey##NAME(k, m); },                        \
           [](bool a) { store()->setHotkeyAllow##NAME(a); }}

// The default keys must stay distinct, since the actions share the same default modifier.
const Action kActions[] = {
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_01, "LAB_HOT_KEY_EPTZ_1", 0x01000030, "HotKey_EPTZ_Scene01", EptzScene01),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_02, "LAB_HOT_KEY_EPTZ_2", 0x01000031, "HotKey_EPTZ_Scene02", EptzScene02),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_03, "LAB_HOT_KEY_EPTZ_3", 0x01000032, "HotKey_EPTZ_Scene03", EptzScene03),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_04, "LAB_HOT_KEY_EPTZ_4", 0x01000033, "HotKey_EPTZ_Scene04", EptzScene04),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_05, "LAB_HOT_KEY_EPTZ_5", 0x01000035, "HotKey_EPTZ_Scene05", EptzScene05),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_06, "LAB_HOT_KEY_EPTZ_6", 0x01000036, "HotKey_EPTZ_Scene06", EptzScene06),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_07, "LAB_HOT_KEY_EPTZ_7", 0x01000037, nullptr, EptzScene07),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_08, "LAB_HOT_KEY_EPTZ_8", 0x01000038, nullptr, EptzScene08),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_09, "LAB_HOT_KEY_EPTZ_9", 0x01000039, nullptr, EptzScene09),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ_SCENE_10, "LAB_HOT_KEY_EPTZ_10", 0x0100003A, nullptr, EptzScene10),
    LUMI_ACTION(HOTKEY_TYPE_AI_DENOISE, "LAB_HOT_KEY_AI_NOISE", 0x31, "HotKey_NoiceCancellation", AiDenoise),
    LUMI_ACTION(HOTKEY_TYPE_FILTER, "LAB_HOT_KEY_FILTER", 0x32, "HotKey_Filter", Filter),
    LUMI_ACTION(HOTKEY_TYPE_FACE2D, "LAB_HOT_KEY_EFFECT", 0x33, "HotKey_Face2D", Face2D),
    LUMI_ACTION(HOTKEY_TYPE_EPTZ, "LAB_HOT_KEY_AI_TRACKING", 0x34, "HotKey_EPTZ_Switch", Eptz),
    LUMI_ACTION(HOTKEY_TYPE_KEYSTONE_CORRECTION, "LAB_HOT_KEY_KEYSTONE", 0x36, "HotKey_KeyStoneCorrection",
                KeyStoneCorrection),
    LUMI_ACTION(HOTKEY_TYPE_AUTO_FOCUS, "LAB_HOT_KEY_FOCUS", 0x37, "HotKey_AutoFocus", AutoFocus),
};
#undef LUMI_ACTION

} // namespace

// Compares as int, so any number may be passed. The result points into the static table and must
// not be deleted.
const Action* find(int type)
{
    for (const Action& action : kActions) {
        if (int(action.type) == type) {
            return &action;
        }
    }
    return nullptr;
}

} // namespace HotkeyActions
