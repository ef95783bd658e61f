/*
 * Maps a side-bar function number to a newly allocated panel widget and also builds the settings
 * dialog. Each request first consults a maker registered at run time and falls back to a class
 * compiled in here. The registries are plain shared state without a lock, written by the two
 * setters and read by the two create functions. A maker therefore affects only what is created
 * after it was set; panels that already exist stay as they are.
 */
#include "FunctionPanelFactory.h"

#include <QDialog>
#include <QHash>
#include <QLoggingCategory>

#include "WidgetDescription.h"
#include "ApAboutSettingWindow.h"
#include "WidgetFunctionBtn.h"
#include "WidgetFilterEffect.h"
#include "WidgetKeystoneCorrection.h"
#include "WidgetKeystoneCorrectionV2.h"
#include "widgetproperty.h"
#include "WidgetPipComposing.h"
#include "WidgetProfileSetting.h"
#include "widgetFace2D.h"
#include "widgetRtxSetting.h"
#include "widgetautofocus.h"
#include "WidgetVideoNoiseReduction.h"
#include "WidgetUserLoginInfo.h"
#include "widgetEptz.h"

Q_LOGGING_CATEGORY(lcPanelFactory, "lumiscope.sidebar.panels")

namespace FunctionPanelFactory {
namespace {
// GUI thread only, like the widgets they make.
QHash<int, PanelCreator>& registeredPanels()
{
    // Constructed on the first call, so a registration made while other global objects are being
    // initialised still finds a usable table.
    static QHash<int, PanelCreator> creators;
    return creators;
}

DialogCreator& registeredSettingsDialog()
{
    static DialogCreator creator;
    return creator;
}

QWidget* createBuiltInPanel(int type)
{
    switch (type) {
    case WidgetFunctionBtn::FUNC_BTN_DESCRIPTION:
        return new WidgetDescription(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_FILTER_EFFECT:
        return new WidgetFilterEffect(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_KEYSTONE:
        return new WidgetKeystoneCorrection(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2:
        return new WidgetKeystoneCorrectionV2(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_VIDEO_PROPERTY:
        return new WidgetProperty(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_PIP_COMPOSING:
        return new WidgetPipComposing(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_USER_PROFILE:
        return new WidgetProfileSetting(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_FACE_2D:
        return new widgetFace2D(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_BACKGROUND_REMOVE:
        return new widgetRtxSetting(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_AUTO_FOCUS:
        return new WidgetAutoFocus(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_VIDEO_NOISE_REDUCTION:
        return new WidgetVideoNoiseReduction(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_USER_LOGIN:
        return new WidgetUserLoginInfo(nullptr);
    case WidgetFunctionBtn::FUNC_BTN_EPTZ:
        return new widgetEptz(nullptr);
    default:
        return nullptr;
    }
}
} // namespace

QWidget* createPanel(int type)
{
    const auto registered = registeredPanels().constFind(type);
    // A registered maker replaces the built-in panel completely: if it returns null, the built-in
    // class is not tried and the caller gets null.
    QWidget* panel = registered != registeredPanels().constEnd() ? (*registered)() : createBuiltInPanel(type);
    if (!panel) {
        qCInfo(lcPanelFactory) << "no panel for side-bar function" << type << "in this build";
    }
    return panel;
}

QDialog* createSettingsDialog(QWidget* parent)
{
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (registeredSettingsDialog()) {
        return registeredSettingsDialog()(parent);
    }
    return new ApAboutSettingWindow(parent);
}

void setPanelCreator(int type, PanelCreator creator)
{
    // An empty maker is removed instead of stored, so createPanel can call whatever it finds
    // without testing it. Inserting under a type that already has a maker replaces that maker.
    if (creator) {
        registeredPanels().insert(type, std::move(creator));
    } else {
        registeredPanels().remove(type);
    }
}

void setSettingsDialogCreator(DialogCreator creator)
{
    registeredSettingsDialog() = std::move(creator);
}

} // namespace FunctionPanelFactory
