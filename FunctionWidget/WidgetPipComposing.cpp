/*
 * Switches the current scene from a group of layout buttons and resets the zoom and crop of the
 * scene's children. A click goes through chooseLayout to the gate, which runs the switch in the
 * scene manager's thread. The manager's needUpdateTool signal then leads to onUiUpdated, which
 * checks the button of the scene now in use and restarts the gate's wait. The button number is the
 * scene index throughout, so buttons and scenes must keep the same order.
 */
#include "WidgetPipComposing.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLoggingCategory>

#include "DeferredSwitchGate.h"
#include "LumiscopeGa.h"
#include "PanelShellCalls.h"
#include "SceneManager.h"
#include "WidgetFont.h"
#include "ui_WidgetPipComposing.h"

Q_LOGGING_CATEGORY(lcPipComposing, "lumiscope.panels.layout")

WidgetPipComposing::WidgetPipComposing(QWidget* parent) : QWidget(parent), ui(new Ui::WidgetPipComposing)
{
    // The layout pictures of the form's style sheet.
    Q_INIT_RESOURCE(pip_layout_resources);
    ui->setupUi(this);
    // The gate takes the grid widget, which exists only after setupUi.
    m_pGate = new DeferredSwitchGate(ui->gridWidget, this);
    updateFontSizeForMac();

    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->setExclusive(true);
    m_pButtonGroup->addButton(ui->rbtnPip_00, 0);
    m_pButtonGroup->addButton(ui->rbtnPip_01, 1);
    m_pButtonGroup->addButton(ui->rbtnPip_02, 2);
    // The panel offers the profile's first three layouts; the fourth stays hidden.
    ui->rbtnPip_01->show();
    ui->rbtnPip_02->show();
    ui->rbtnPip_03->hide();
    ui->widgetPip_3->hide();

    // With Qt's automatic connection, a signal emitted from the scene manager's thread is queued,
    // so onUiUpdated touches the widgets in the panel's own thread.
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &WidgetPipComposing::onUiUpdated);
}

WidgetPipComposing::~WidgetPipComposing()
{
    delete ui;
}

// Indexes outside 0 to 3 give null, and onUiUpdated then leaves the checked button as it is; a
// scene index of -1 is one such case.
QRadioButton* WidgetPipComposing::layoutButton(int index) const
{
    switch (index) {
    case 0:
        return ui->rbtnPip_00;
    case 1:
        return ui->rbtnPip_01;
    case 2:
        return ui->rbtnPip_02;
    case 3:
        return ui->rbtnPip_03;
    default:
        return nullptr;
    }
}

void WidgetPipComposing::onUiUpdated()
{
    // The fourth button is outside the exclusive group: checking it leaves the others as they are.
    if (QRadioButton* button = layoutButton(SceneManager::singleton()->getCurrentSceneIndex())) {
        // setChecked does not emit clicked, so showing the current scene does not start another
        // switch.
        button->setChecked(true);
    }
    m_pGate->restart();
}

void WidgetPipComposing::on_rbtnPip_00_clicked(bool)
{
    chooseLayout(0);
}

void WidgetPipComposing::on_rbtnPip_01_clicked(bool)
{
    chooseLayout(1);
}

void WidgetPipComposing::on_rbtnPip_02_clicked(bool)
{
    chooseLayout(2);
}

void WidgetPipComposing::on_rbtnPip_03_clicked(bool)
{
    chooseLayout(3);
}

void WidgetPipComposing::chooseLayout(int index)
{
    qCInfo(lcPipComposing) << "layout" << index << "chosen";
    // The switch may wait for graph events, so it runs in the scene manager's thread; the grid
    // comes back only after it has ended.
    SceneManager* scenes = SceneManager::singleton();
    // The lambda runs in another thread, so it captures the manager pointer and the index by value
    // and leaves the panel's widgets alone.
    m_pGate->runSwitch(scenes, [scenes, index] {
        if (!scenes->setCurrentSceneIndex(index, true)) {
            qCWarning(lcPipComposing) << "the scene manager refused layout" << index;
        }
    });
}

void WidgetPipComposing::on_restoreButton_clicked()
{
    SceneManager* scenes = SceneManager::singleton();
    // Comes first, so that the child data read below already reflects the restored scene.
    scenes->restoreCurrentScene();

    SCENE_CHILD_INFO selected;
    const bool hasSelected = scenes->getCurrentChildInfo(selected);
    if (hasSelected) {
        SCENE_CHILD_INFO copy = selected;
        // The zoom is reset in a copy; selected keeps the values that were read, and its flags
        // decide the branch below.
        copy.nKeystoneCorrectionV2ZoomSize = 100;
        scenes->setEptzRestore(copy);
        scenes->restoreKeystoneDoneLocation(copy);
        if (selected.bKeystoneCorrectionEnableV2 && selected.bKeystoneCorrectionIsDoneV2) {
            scenes->setKeystoneSliderZoomAfterDone(copy, 100);
            PanelShellCalls::instance()->updateZoomSliderPos(false);
        } else {
            // The slider follows the restored crop without applying a zoom of its own.
            PanelShellCalls::instance()->updateZoomSliderPos(true);
        }
    }

    const int sceneIndex = scenes->getCurrentSceneIndex();
    if (sceneIndex >= 0) {
        const QVector<SCENE_INFO> sceneInfo = scenes->getSceneInfo();
        // The index and the scene list come from separate calls, so the index is checked against
        // this list before use.
        if (sceneIndex < sceneInfo.size()) {
            for (const SCENE_CHILD_INFO& child : sceneInfo.at(sceneIndex).childList) {
                // The selected child was reset above, where the zoom slider was updated too; the
                // loop handles the remaining ones.
                if (hasSelected && child.strChildId == selected.strChildId) {
                    continue;
                }
                SCENE_CHILD_INFO copy = child;
                copy.nKeystoneCorrectionV2ZoomSize = 100;
                scenes->setEptzRestore(copy);
                scenes->restoreKeystoneDoneLocation(copy);
                scenes->setKeystoneSliderZoomAfterDone(copy, 100);
            }
        }
    }
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RestoreDefaults_PipComposing"));
}

void WidgetPipComposing::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QCoreApplication::translate("WidgetPipComposing", "Form"));
        ui->label->setText(QCoreApplication::translate("WidgetPipComposing", "LAB_TAB_LAYOUT"));
        ui->restoreButton->setToolTip(QCoreApplication::translate("WidgetPipComposing", "LAB_RESTORE_DEFAULT"));
    }
    QWidget::changeEvent(event);
}

void WidgetPipComposing::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the background as tall as the panel at every size.
    ui->functionBackgrundWidget->setFixedHeight(height());
}

void WidgetPipComposing::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->label, font(), 15);
}
