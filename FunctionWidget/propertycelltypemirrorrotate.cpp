/*
 * Turns the rotate and flip buttons into orientation changes of the selected scene child. Each
 * click slot hands one of the four step functions to rotate or flip, which read the child fresh
 * from the scene manager, apply the step to one value and send both back, since the manager takes
 * rotation and mirroring together. Nothing is remembered between clicks, so there is no displayed
 * state to refresh.
 */
#include "propertycelltypemirrorrotate.h"

#include "ui_PropertycelltypeMirrorRotate.h"

#include <QEvent>

#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "WidgetFont.h"

PropertycelltypeMirrorRotate::PropertycelltypeMirrorRotate(QWidget* parent)
    : QWidget(parent), ui(new Ui::PropertycelltypeMirrorRotate)
{
    // setupUi also connects the on_..._clicked slots by object name, so a button and its slot must
    // be renamed together.
    ui->setupUi(this);
    updateFontSizeForMac();
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertycelltypeMirrorRotate::onUiUpdated,
            Qt::QueuedConnection);
}

PropertycelltypeMirrorRotate::~PropertycelltypeMirrorRotate()
{
    delete ui;
}

void PropertycelltypeMirrorRotate::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->propertyTitle, font(), 17);
}

int PropertycelltypeMirrorRotate::rotatedRight(int rotation)
{
    return rotation >= 0 && rotation <= 3 ? (rotation + 1) % 4 : rotation;
}

int PropertycelltypeMirrorRotate::rotatedLeft(int rotation)
{
    // Adding 3 is one step back modulo 4 without a negative operand, whose % result would be
    // negative in C++: 0 becomes 3, and 3 becomes (3 + 3) % 4 = 2.
    return rotation >= 0 && rotation <= 3 ? (rotation + 3) % 4 : rotation;
}

int PropertycelltypeMirrorRotate::flippedHorizontally(int flip)
{
    // Toggles bit 0 and leaves the vertical bit alone: 2 becomes 3, and a second click brings 2
    // back.
    return flip >= 0 && flip <= 3 ? flip ^ 1 : flip;
}

int PropertycelltypeMirrorRotate::flippedVertically(int flip)
{
    return flip >= 0 && flip <= 3 ? flip ^ 2 : flip;
}

void PropertycelltypeMirrorRotate::onUiUpdated() {}

void PropertycelltypeMirrorRotate::rotate(int (*step)(int))
{
    SCENE_CHILD_INFO info;
    SceneManager* scenes = SceneManager::singleton();
    if (!scenes->getCurrentChildInfo(info) || info.strChildId.isEmpty()) {
        return;
    }
    scenes->updateSceneChildAngle(info.strChildId, VexaGstOverlayParam::SOURCE_ROTATE(step(info.nRotate)),
                                  VexaGstOverlayParam::SOURCE_FLIP(info.nFlip));
    // A turned picture is placed again with the child's own position, size and zoom.
    scenes->updateSceneChildPosition(info.strChildId, info.fPosX, info.fPosY, info.fWidth, info.fHeight,
                                     info.fZoomSize);
}

void PropertycelltypeMirrorRotate::flip(int (*step)(int))
{
    SCENE_CHILD_INFO info;
    SceneManager* scenes = SceneManager::singleton();
    if (!scenes->getCurrentChildInfo(info) || info.strChildId.isEmpty()) {
        return;
    }
    // The rotation goes along unchanged; a flip, unlike a turn, is not followed by a new
    // placement.
    scenes->updateSceneChildAngle(info.strChildId, VexaGstOverlayParam::SOURCE_ROTATE(info.nRotate),
                                  VexaGstOverlayParam::SOURCE_FLIP(step(info.nFlip)));
}

void PropertycelltypeMirrorRotate::on_btnRotateLeft_clicked()
{
    rotate(&PropertycelltypeMirrorRotate::rotatedLeft);
}

void PropertycelltypeMirrorRotate::on_btnRotateRight_clicked()
{
    rotate(&PropertycelltypeMirrorRotate::rotatedRight);
}

void PropertycelltypeMirrorRotate::on_btnFlipHorizontal_clicked()
{
    flip(&PropertycelltypeMirrorRotate::flippedHorizontally);
}

void PropertycelltypeMirrorRotate::on_btnFlipVertical_clicked()
{
    flip(&PropertycelltypeMirrorRotate::flippedVertically);
}

void PropertycelltypeMirrorRotate::updateTextHeight()
{
    property_cell::fitCellHeight(this, ui->PropertyCell, ui->propertyTitle, ui->propertyWidget, 89, 110);
}

void PropertycelltypeMirrorRotate::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The new texts must be in place before the height is fitted to them.
        ui->retranslateUi(this);
        updateTextHeight();
    }
}
