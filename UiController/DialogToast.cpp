#include "DialogToast.h"

#include <QEvent>
#include <QFontMetricsF>

#include "ui_DialogToast.h"

namespace {
constexpr double kRoomForText = 330.0;
constexpr int kWidth = 439;
constexpr int kHeight = 60;
} // namespace

DialogToast::DialogToast(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogToast)
{
    ui->setupUi(this);
    QFont labelFont = font();
    labelFont.setPointSize(17);
    ui->label->setFont(labelFont);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setTimerType(Qt::PreciseTimer);
    m_hideTimer.setInterval(kShowMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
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
    const double w = QFontMetricsF(ui->label->font()).horizontalAdvance(ui->label->text());
    const int extra = w > kRoomForText ? static_cast<int>(w - kRoomForText) : 0;
    resize(kWidth + extra, kHeight);
    ui->borderWidget->resize(kWidth + extra, kHeight);
    ui->innerWidget->resize(kWidth - 2 + extra, kHeight - 2);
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
