/*
 * Implements the short notices that size themselves to their text and hide by timer. The free
 * functions in lumi::toast do the work on any dialog, ToastDialog ties them to the show and
 * language-change events, and the two concrete dialogs supply their labels and form. A derived
 * constructor has to set up its form first, because fonts and sizes are applied to the form's
 * widgets.
 */
#include "NoticeToasts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>

#include "ui_DialogMsgForNoRectWindowMode.h"
#include "ui_DialogMsgForSnapshot.h"

namespace {

double textWidth(const QLabel* label)
{
    return QFontMetricsF(label->font()).horizontalAdvance(label->text());
}

} // namespace

int lumi::toast::widthForText(double textWidth)
{
    // A text of 330 pixels or less gives 439; one of 400.7 gives 439 + 70 = 509, the fraction
    // being cut off.
    return kWidth + (textWidth > kRoomForText ? static_cast<int>(textWidth - kRoomForText) : 0);
}

void lumi::toast::setUp(QDialog* toast, QTimer* hideTimer)
{
    // As a Qt::Popup the toast also closes when the user clicks outside it, so it can vanish
    // before the timer ends.
    toast->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    toast->setAttribute(Qt::WA_TranslucentBackground);
    hideTimer->setSingleShot(true);
    hideTimer->setTimerType(Qt::PreciseTimer);
    hideTimer->setInterval(kShowMs);
    QObject::connect(hideTimer, &QTimer::timeout, toast, &QWidget::hide);
}

void lumi::toast::resize(QDialog* toast, QWidget* border, QWidget* inner, double textWidth)
{
    const int width = widthForText(textWidth);
    toast->resize(width, kHeight);
    border->resize(width, kHeight);
    // Two pixels less in each direction than the border widget, which leaves room for the frame
    // line.
    inner->resize(width - 2, kHeight - 2);
}

void lumi::toast::setTextSize(QWidget* toast, std::initializer_list<QLabel*> labels)
{
    // Starts from the toast's own font, so family and style stay and only the point size changes.
    QFont f = toast->font();
    f.setPointSize(17);
    for (QLabel* label : labels) {
        label->setFont(f);
    }
}

// ---------------------------------------------------------------------------------------

ToastDialog::ToastDialog(QWidget* parent)
    : QDialog(parent)
{
}

void ToastDialog::setUpToast()
{
    lumi::toast::setUp(this, &m_hideTimer);
}

void ToastDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // start() on a running timer begins the interval again.
    m_hideTimer.start();
}

void ToastDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The new texts must be in the labels before updateSize measures them.
        retranslate();
        updateSize();
    }
}

// ---------------------------------------------------------------------------------------

DialogMsgForNoRectWindowMode::DialogMsgForNoRectWindowMode(QWidget* parent)
    : ToastDialog(parent)
    , ui(new Ui::DialogMsgForNoRectWindowMode)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    setUpToast();
}

DialogMsgForNoRectWindowMode::~DialogMsgForNoRectWindowMode()
{
    delete ui;
}

void DialogMsgForNoRectWindowMode::updateFontSizeForMac()
{
    lumi::toast::setTextSize(this, {ui->label, ui->label_2, ui->label_3});
}

void DialogMsgForNoRectWindowMode::updateSize()
{
    // The middle label holds a picture, so its widget width counts; the other two are measured by
    // their text.
    lumi::toast::resize(this, ui->borderWidget, ui->innerWidget,
                textWidth(ui->label) + ui->label_2->width() + textWidth(ui->label_3));
}

void DialogMsgForNoRectWindowMode::retranslate()
{
    ui->retranslateUi(this);
}

// ---------------------------------------------------------------------------------------

DialogMsgForSnapshot::DialogMsgForSnapshot(QWidget* parent)
    : ToastDialog(parent)
    , ui(new Ui::DialogMsgForSnapshot)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    setUpToast();
}

DialogMsgForSnapshot::~DialogMsgForSnapshot()
{
    delete ui;
}

void DialogMsgForSnapshot::updateFontSizeForMac()
{
    lumi::toast::setTextSize(this, {ui->label, ui->path});
}

void DialogMsgForSnapshot::setPath(const QString& path)
{
    ui->path->setText(path);
    // The width depends on the path, so each new path needs a new size.
    updateSize();
}

void DialogMsgForSnapshot::updateSize()
{
    lumi::toast::resize(this, ui->borderWidget, ui->innerWidget, textWidth(ui->label) + textWidth(ui->path));
}

void DialogMsgForSnapshot::retranslate()
{
    ui->retranslateUi(this);
}
