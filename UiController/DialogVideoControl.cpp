/*
 * Turns and mirrors the selected scene child. The rotate and flip buttons go through rotate() and
 * flip(), which work out the new nRotate or nFlip from a freshly read child, send it to
 * SourceWindowServices, report the click and refresh the zoom slider. Restore writes zeros instead
 * and reports no click. No child state is kept in the dialog between clicks.
 */
#include "DialogVideoControl.h"

#include <QApplication>
#include <QEvent>

#include "SourceWindowServices.h"
#include "WidgetFont.h"
#include "ui_DialogVideoControl.h"

DialogVideoControl::DialogVideoControl(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogVideoControl)
{
    ui->setupUi(this);
    widget_font::setPointSize(ui->label, font(), 17);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->verticalWidget->installEventFilter(this);
}

DialogVideoControl::~DialogVideoControl()
{
    delete ui;
}

SCENE_CHILD_INFO DialogVideoControl::rightRotate(SCENE_CHILD_INFO child)
{
    // Wraps at 4, so 3 becomes 0; a value outside 0 to 3 passes through unchanged.
    if (child.nRotate >= 0 && child.nRotate <= 3) {
        child.nRotate = (child.nRotate + 1) % 4;
    }
    return child;
}

SCENE_CHILD_INFO DialogVideoControl::leftRotate(SCENE_CHILD_INFO child)
{
    // Adding 3 is one step back modulo 4 without a negative operand: 0 becomes 3, where (0 - 1) %
    // 4 would give -1.
    if (child.nRotate >= 0 && child.nRotate <= 3) {
        child.nRotate = (child.nRotate + 3) % 4;
    }
    return child;
}

void DialogVideoControl::rotate(bool rightButton)
{
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    // Mirrored one way only, the picture turns the other way round on the screen.
    const bool mirroredOnce = child.nFlip == 1 || child.nFlip == 2;
    // The right button with nFlip 1 gives true != true, so a left step: nRotate 0 goes to 3. With
    // nFlip 0 or 3 the button's own direction stands.
    const bool rightStep = rightButton != mirroredOnce;
    const SCENE_CHILD_INFO turned = rightStep ? rightRotate(child) : leftRotate(child);
    services->updateSceneChildAngle(child.strChildId, turned.nRotate, turned.nFlip);
    services->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth, child.fHeight,
                                       child.fZoomSize);
    // The event names the step taken, not the button pressed.
    services->sendClickEvent(rightStep ? QStringLiteral("RotateFlipBtn_R") : QStringLiteral("RotateFlipBtn_L"));
    services->updateZoomSliderPos();
}

void DialogVideoControl::flip(int bit, const QString& event)
{
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    int flip = child.nFlip;
    if (flip >= 0 && flip <= 3) {
        // The bit is 1 for horizontal and 2 for vertical. XOR toggles that mirror and keeps the
        // other: nFlip 2 with bit 1 becomes 3, and a second press brings back 2.
        flip ^= bit;
    }
    services->updateSceneChildAngle(child.strChildId, child.nRotate, flip);
    services->sendClickEvent(event);
    services->updateZoomSliderPos();
}

void DialogVideoControl::on_pushButtonRotateLeft_clicked()
{
    rotate(false);
}

void DialogVideoControl::on_pushButtonRotateRight_clicked()
{
    rotate(true);
}

void DialogVideoControl::on_pushButtonFlipHorizontal_clicked()
{
    flip(1, QStringLiteral("RotateFlipBtn_H"));
}

void DialogVideoControl::on_pushButtonFlipVertical_clicked()
{
    flip(2, QStringLiteral("RotateFlipBtn_V"));
}

void DialogVideoControl::on_pushButtonRestore_clicked()
{
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    services->updateSceneChildAngle(child.strChildId, 0, 0);
    // Selecting the selected child again re-applies its stored position and zoom (with no child
    // selected there is nothing to re-apply).
    const int selected = services->getCurrentChildIndex();
    if (selected >= 0) {
        services->setCurrentChildIndex(selected);
    }
    services->updateZoomSliderPos();
}

bool DialogVideoControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->verticalWidget) {
        if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this) {
            hide();
        }
        // Returning true keeps the event from verticalWidget's own handlers.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogVideoControl::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
