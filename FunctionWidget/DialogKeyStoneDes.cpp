/*
 * Shows the keystone instructions and ties the schematic animation to the dialog's visibility: the
 * movie is created and given to its label in the constructor, starts on each show and stops on
 * hide or close. The form object is owned here and deleted by hand, while the movie is a child and
 * goes with the dialog. toolTipMode() is applied after construction and switches the layout one
 * way.
 */
#include "DialogKeyStoneDes.h"

#include "TitleBarDrag.h"
#include "WidgetFont.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMovie>

#include "ui_DialogKeyStoneDes.h"

Q_LOGGING_CATEGORY(lcKeystoneDes, "lumiscope.dialogs.keystonedes")

// The animation is compiled into this static library; its resource is registered on first use.
static void initKeystoneResources()
{
    // Q_INIT_RESOURCE must be expanded outside a namespace, which is why this function stands
    // before the anonymous one. It has to run before the movie opens its ":/" path.
    Q_INIT_RESOURCE(keystone_resources);
}

namespace {
const char* const kSchematic = ":/Resource/schematic.gif";
constexpr int kToolTipHeight = 478;
constexpr int kToolTipContainerHeight = 476;
} // namespace

DialogKeyStoneDes::DialogKeyStoneDes(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogKeyStoneDes())
{
    ui->setupUi(this);
    initKeystoneResources();
    m_pMovie = new QMovie(QString::fromLatin1(kSchematic), QByteArray(), this);
    if (!m_pMovie->isValid()) {
        qCWarning(lcKeystoneDes) << "the instructions animation" << kSchematic << "is missing or unreadable";
    }
    updateFontSizeForMac();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_drag = TitleBarDrag::attach(this, ui->diaglogTopWidget);
    ui->gifDesLabel->setMovie(m_pMovie);
}

DialogKeyStoneDes::~DialogKeyStoneDes()
{
    delete ui;
}

void DialogKeyStoneDes::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->label, ui->label_2}, 17);
    widget_font::setPointSize(ui->btnCancel, 15);
    widget_font::setPointSize(ui->title, 14);
}

void DialogKeyStoneDes::toolTipMode()
{
    setFixedHeight(kToolTipHeight);
    // The container stays two pixels lower than the window, 476 against 478.
    ui->containerWidget->setFixedHeight(kToolTipContainerHeight);
    ui->horizontalWidget_2->hide();
}

bool DialogKeyStoneDes::isDragging() const
{
    return m_drag->isDragging();
}

void DialogKeyStoneDes::closeEvent(QCloseEvent* event)
{
    m_pMovie->stop();
    QDialog::closeEvent(event);
}

void DialogKeyStoneDes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pMovie->start();
}

void DialogKeyStoneDes::hideEvent(QHideEvent* event)
{
    // A hidden dialog would otherwise keep decoding frames; the next show starts the movie again.
    m_pMovie->stop();
    QDialog::hideEvent(event);
}

void DialogKeyStoneDes::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
    }
}
