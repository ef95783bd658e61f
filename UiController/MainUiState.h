// MAIN_UI_STATE: the state of the main window that it publishes with mainUiStateChanged (no
// device, graph failed to start, normal); the side bar and the preview follow it.
#pragma once

#include <QMetaType>

enum MAIN_UI_STATE {
    MAIN_UI_STATE_NO_DEVICE = 0,
    MAIN_UI_STATE_GRAPH_FAILED = 1,
    MAIN_UI_STATE_NORMAL = 2,
};

Q_DECLARE_METATYPE(MAIN_UI_STATE)
