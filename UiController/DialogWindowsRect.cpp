/*
 * A frameless, translucent popup that stretches its child widget rect over its full area on each
 * resize, so a caller only has to size the dialog. The dialog keeps ownership of the child that
 * rectWidget() returns.
 */
#include "DialogWindowsRect.h"

#include <QResizeEvent>

#include "ui_DialogWindowsRect.h"

DialogWindowsRect::DialogWindowsRect(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogWindowsRect)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

DialogWindowsRect::~DialogWindowsRect()
{
    delete ui;
}

QWidget* DialogWindowsRect::rectWidget() const
{
    return ui->rect;
}

void DialogWindowsRect::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ui->rect->resize(width(), height());
}
