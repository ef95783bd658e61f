/*
 * Shows a frameless overlay that stays on top of other windows, stretches its background over its
 * full area on each resize and renews its texts when the language changes. The two window flags
 * are added to whatever flags the caller passes.
 */
#include "noDeviceMsgWidget.h"

#include <QEvent>

#include "ui_noDeviceMsgWidget.h"

noDeviceMsgWidget::noDeviceMsgWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(new Ui::noDeviceMsgWidget)
{
    ui->setupUi(this);
}

noDeviceMsgWidget::~noDeviceMsgWidget()
{
    delete ui;
}

QWidget* noDeviceMsgWidget::background() const
{
    return ui->noDeviceBackground;
}

void noDeviceMsgWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->noDeviceBackground->move(0, 0);
    ui->noDeviceBackground->setFixedSize(size());
}

void noDeviceMsgWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
