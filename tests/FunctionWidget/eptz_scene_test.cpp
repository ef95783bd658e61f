// The auto framing panel with the program's own calls: over the scene manager of fresh
// application data without a graph (its default profile's placeholder children), the control
// server's signals and the analytics collector on a loopback port. What the panel's switch,
// mode combo, presets and remote requests change is read back from the scene manager.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QButtonGroup>
#include <QTabWidget>

#include <memory>

#include "EventWait.h"
#include "PanelSceneCalls.h"
#include "ScenePanelTestSupport.h"
#include "ui_widgetEptz.h"
#include "ui_widgetEptzPage.h"
#include "websocketmanager.h"
#include "widgetEptz.h"
#include "widgetEptzPage.h"

using panels::test::clickLabels;
using panels::test::RecordingShell;

namespace {

SCENE_CHILD_INFO selected()
{
    SCENE_CHILD_INFO child;
    EXPECT_TRUE(SceneManager::singleton()->getCurrentChildInfo(child));
    return child;
}

class EptzOverScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PanelSceneCalls::install(nullptr);
        GlobalSettingController::singleton()->setCurrentProfile(QStringLiteral("LAB_IMG_LIVE_STREAM"));
        ASSERT_TRUE(SceneManager::singleton()->loadCurrentProfile());
        ASSERT_FALSE(SceneManager::singleton()->getSceneInfo().isEmpty());
    }
    void SetUp() override { ASSERT_TRUE(SceneManager::singleton()->setCurrentChildIndex(0)); }
};

TEST_F(EptzOverScenes, PanelChangesReachTheSelectedChildThroughTheSceneManager)
{
    RecordingShell shell;
    widgetEptz panel;
    panel.initPropertySetting();
    Ui::widgetEptzPage* form = panel.page()->form();
    const SCENE_CHILD_INFO before = selected();
    ASSERT_FALSE(before.strChildId.isEmpty());
    EXPECT_EQ(form->enableSwitch->isChecked(), before.bEptzOn);

    form->enableSwitch->setChecked(true);
    EXPECT_TRUE(selected().bEptzOn);
    form->eptzComboBox->setCurrentIndex(0);
    panel.page()->onEptzIndexChange(3);
    EXPECT_EQ(selected().nEptzSelectedIndex, 3);
    form->eptzComboBox->setCurrentIndex(1);
    EXPECT_EQ(selected().nEptzMode, 1);
    EXPECT_EQ(selected().nEptzSelectedIndex, 3);
    // The main window's zoom slider was asked to follow, silently, after each change.
    EXPECT_FALSE(shell.sliderCalls.isEmpty());
    EXPECT_FALSE(shell.sliderCalls.contains(false));

    // The control server's requests arrive through its own signals.
    WebsocketManager* remote = WebsocketManager::singleton();
    emit remote->eptzModeChange(2);
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 2);
    EXPECT_EQ(selected().nEptzMode, 2);
    emit remote->eptzModeChange(0);
    emit remote->eptzIndexChange(5);
    EXPECT_EQ(selected().nEptzSelectedIndex, 5);
    emit remote->eptzEnable(false);
    EXPECT_FALSE(form->enableSwitch->isChecked());
    EXPECT_FALSE(selected().bEptzOn);

    // Reading the child again shows the same state.
    panel.initPropertySetting();
    EXPECT_FALSE(form->enableSwitch->isChecked());
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 0);
    EXPECT_EQ(panel.page()->buttonGroup()->checkedId(), 5);
    EXPECT_EQ(selected().nEptzSelectedIndex, 5);

    // Restore without a graph changes nothing but is reported.
    panel.form()->restoreButton->click();
    LUMI_TRY_EXPECT_TRUE(clickLabels().contains(QStringLiteral("RestoreDefaults_Eptz")), 20000);
    EXPECT_EQ(selected().nEptzSelectedIndex, 5);
}

} // namespace

int main(int argc, char** argv)
{
    return panels::test::runPanelTests(argc, argv);
}
