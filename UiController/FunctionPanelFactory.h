// FunctionPanelFactory: the one place where the side bar's panels and its settings dialog are
// made. A function whose panel is not built into this program yet gets none, and the side bar
// shows its button disabled. A panel library that is not linked into this one registers its
// maker with setPanelCreator before the side bar is built.
//
// A panel that takes part in the side bar's coordination declares, as signals or slots, what
// the side bar calls by name: switchOn() and setSwitchForce(bool) (auto framing and both
// keystone panels), hotKeyFailAlert(int) (document keystone), initPropertySetting() and
// updateHotKeyInfo() (auto framing), setExpand(bool) (member account).
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace FunctionPanelFactory {

using PanelCreator = std::function<QWidget*()>;
using DialogCreator = std::function<QDialog*(QWidget* parent)>;

// The panel of a side-bar function, created without parent; null while that panel does not
// exist in this program.
QWidget* createPanel(int type);

// The settings dialog (ApAboutSettingWindow unless another maker is registered), created with
// the given parent.
QDialog* createSettingsDialog(QWidget* parent);

// Makes creator the maker of a function's panel (an empty creator restores the built-in one).
void setPanelCreator(int type, PanelCreator creator);
void setSettingsDialogCreator(DialogCreator creator);

} // namespace FunctionPanelFactory
