#include "DialogToast.h"

#include <QEvent>
#include <QFontMetricsF>

#include "ui_DialogToast.h"

DialogToast::DialogToast(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogToast)
{
    ui->setupUi(this);
    lumi::toast::setTextSize(this, {ui->label});
    lumi::toast::setUp(this, &m_hideTimer);
}

DialogToast::~DialogToast()
{
    delete ui;
}

void DialogToast::setDesText(const QString& text)
{
    ui->label->setText(text);
    updateSize();
}

void DialogToast::updateSize()
{
    lumi::toast::resize(this, ui->borderWidget, ui->innerWidget,
                        QFontMetricsF(ui->label->font()).horizontalAdvance(ui->label->text()));
}

void DialogToast::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_hideTimer.start();
}

void DialogToast::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateSize();
    }
}
