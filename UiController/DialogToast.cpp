/*
 * Shows a line of text in a toast whose size follows that text. Setting the text measures it in
 * the label's own font, so the font size must be set before any text is.
 */
#include "DialogToast.h"

#include <QFontMetricsF>

#include "ui_DialogToast.h"

DialogToast::DialogToast(QWidget* parent)
    : ToastDialog(parent)
    , ui(new Ui::DialogToast)
{
    ui->setupUi(this);
    lumi::toast::setTextSize(this, {ui->label});
    setUpToast();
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

void DialogToast::retranslate()
{
    ui->retranslateUi(this);
}
