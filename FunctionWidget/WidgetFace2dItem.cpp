/*
 * Wraps one radio button that carries an effect and, when the button becomes checked, passes that
 * effect to the scene for the selected child. The toggled slot is the way in for a pick, and a
 * flag held up during forceToCheck lets the panel move the check mark without a load.
 */
#include "WidgetFace2dItem.h"

#include <QButtonGroup>
#include <QLoggingCategory>

#include "FaceEffectItemRadioButton.h"
#include "PanelSceneCalls.h"
#include "ui_WidgetFace2dItem.h"

Q_LOGGING_CATEGORY(lcFace2dItem, "lumiscope.effects.face2d")

WidgetFace2dItem::WidgetFace2dItem(EffectItemInfo info, QButtonGroup* group, QWidget* parent)
    : QWidget(parent), ui(new Ui::WidgetFace2dItem)
{
    ui->setupUi(this);
    updateInfo(info);
    m_pGroup = group;
    if (m_pGroup) {
        m_pGroup->addButton(ui->rbtnIcon);
    }
}

WidgetFace2dItem::~WidgetFace2dItem()
{
    delete ui;
}

void WidgetFace2dItem::updateInfo(EffectItemInfo info)
{
    m_info = info;
    ui->rbtnIcon->setEffectInfo(info);
}

QString WidgetFace2dItem::getFilePath() const
{
    return ui->rbtnIcon->getJsonPath();
}

FaceEffectItemRadioButton* WidgetFace2dItem::button() const
{
    return ui->rbtnIcon;
}

void WidgetFace2dItem::forceToCheck()
{
    // setChecked emits toggled before it returns, so the flag needs to be up only around this
    // call.
    m_bForce = true;
    if (!ui->rbtnIcon->isChecked()) {
        ui->rbtnIcon->setChecked(true);
    }
    m_bForce = false;
}

void WidgetFace2dItem::updateFaceEffectText()
{
    ui->rbtnIcon->updateFaceEffectText();
}

void WidgetFace2dItem::on_rbtnIcon_toggled(bool checked)
{
    // Unchecking does nothing here, so the tile that loses the mark in an exclusive group sends no
    // request.
    if (!m_bForce && checked) {
        setCurrentFace2dInfoGraph();
    }
}

void WidgetFace2dItem::setCurrentFace2dInfoGraph()
{
    PanelSceneCalls* services = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!services->getCurrentChildInfo(child)) {
        return;
    }
    const QString path = getFilePath();
    // Without a path the scene is left untouched, although the tile stays checked.
    if (path.isEmpty()) {
        qCWarning(lcFace2dItem) << "effect" << m_info.strName << "names no effect file inside its package; not loaded";
        return;
    }
    services->setResourceFolder(child.strChildId, EffectCatalogue::modelFolder());
    qCInfo(lcFace2dItem) << "strChildId = " << child.strChildId << "path = " << path;
    services->updateSceneChildFace2d(child.strChildId, path);
}
