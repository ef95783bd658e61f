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

// Frameless popup without shadow over a translucent background; one hide timer that every
// showing restarts, so a toast shown again stays its full time.
void setUpToast(QDialog* toast, QTimer* hideTimer)
{
    toast->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    toast->setAttribute(Qt::WA_TranslucentBackground);
    hideTimer->setSingleShot(true);
    hideTimer->setTimerType(Qt::PreciseTimer);
    hideTimer->setInterval(lumi::toast::kShowMs);
    QObject::connect(hideTimer, &QTimer::timeout, toast, &QWidget::hide);
}

void resizeToast(QDialog* toast, QWidget* border, QWidget* inner, double text)
{
    const int width = lumi::toast::widthForText(text);
    toast->resize(width, lumi::toast::kHeight);
    border->resize(width, lumi::toast::kHeight);
    inner->resize(width - 2, lumi::toast::kHeight - 2);
}

void setPointSize(QWidget* owner, std::initializer_list<QLabel*> labels)
{
    QFont f = owner->font();
    f.setPointSize(17);
    for (QLabel* label : labels) {
        label->setFont(f);
    }
}

} // namespace

int lumi::toast::widthForText(double textWidth)
{
    return kWidth + (textWidth > kRoomForText ? static_cast<int>(textWidth - kRoomForText) : 0);
}

// ---------------------------------------------------------------------------------------

DialogMsgForNoRectWindowMode::DialogMsgForNoRectWindowMode(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogMsgForNoRectWindowMode)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    setUpToast(this, &m_hideTimer);
}

DialogMsgForNoRectWindowMode::~DialogMsgForNoRectWindowMode()
{
    delete ui;
}

void DialogMsgForNoRectWindowMode::updateFontSizeForMac()
{
    setPointSize(this, {ui->label, ui->label_2, ui->label_3});
}

void DialogMsgForNoRectWindowMode::updateSize()
{
    resizeToast(this, ui->borderWidget, ui->innerWidget,
                textWidth(ui->label) + ui->label_2->width() + textWidth(ui->label_3));
}

void DialogMsgForNoRectWindowMode::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_hideTimer.start();
}

void DialogMsgForNoRectWindowMode::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateSize();
    }
}

// ---------------------------------------------------------------------------------------

DialogMsgForSnapshot::DialogMsgForSnapshot(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogMsgForSnapshot)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    setUpToast(this, &m_hideTimer);
}

DialogMsgForSnapshot::~DialogMsgForSnapshot()
{
    delete ui;
}

void DialogMsgForSnapshot::updateFontSizeForMac()
{
    setPointSize(this, {ui->label, ui->path});
}

void DialogMsgForSnapshot::setPath(const QString& path)
{
    ui->path->setText(path);
    updateSize();
}

void DialogMsgForSnapshot::updateSize()
{
    resizeToast(this, ui->borderWidget, ui->innerWidget, textWidth(ui->label) + textWidth(ui->path));
}

void DialogMsgForSnapshot::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_hideTimer.start();
}

void DialogMsgForSnapshot::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateSize();
    }
}
