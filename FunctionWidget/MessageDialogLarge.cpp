#include "MessageDialogLarge.h"

#include <QDesktopServices>

#include <algorithm>
#include <QCoreApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QShowEvent>
#include <QUrl>

#include "ui_MessageDialogLarge.h"

Q_LOGGING_CATEGORY(lcMessageDialog, "lumiscope.messagedialog")

namespace {
// The maker's site is a placeholder until the product has its own.
const char* const kDefaultSupportPage = "https://www.lumiscope.example/Webcam-Support";
}

MessageDialogLarge::MessageDialogLarge(QWidget* parent)
    : MessageDialogBase(parent)
    , ui(new Ui::MessageDialogLarge)
{
    ui->setupUi(this);
    attachForm(formPartsOf(ui));
    updateFontSizeForMac();
    m_baseSize = size();
    m_baseTabHeight = ui->msgTabWidget->height();
    ui->msgTabWidget->setMaximumHeight(QWIDGETSIZE_MAX); // the form holds it at its own height
    m_baseButtonsY = ui->horizontalWidget_2->y();
}

void MessageDialogLarge::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        fitHeightToPage();
    }
    MessageDialogBase::showEvent(event);
}

// The form's places are fixed; a page whose texts (and check box) need more height than the
// form gives makes the box taller, its buttons moving down with it, so that nothing runs under
// the buttons or out of sight. Up to 240 pixels more; a longer page still scrolls.
void MessageDialogLarge::fitHeightToPage()
{
    constexpr int kMostExtra = 240;
    QWidget* page = ui->msgTabWidget->currentWidget();
    QScrollArea* scroll = page ? page->findChild<QScrollArea*>() : nullptr;
    int extra = 0;
    // Grown until the page's scroll area has nothing left to scroll (its lines wrap anew at
    // each width, so a few rounds at most).
    for (int round = 0; round < 4; ++round) {
        ui->msgTabWidget->resize(ui->msgTabWidget->width(), m_baseTabHeight + extra);
        ui->horizontalWidget_2->move(ui->horizontalWidget_2->x(), m_baseButtonsY + extra);
        ui->containerWidget->resize(ui->containerWidget->width(), m_baseSize.height() - 2 + extra);
        resize(m_baseSize.width(), m_baseSize.height() + extra);
        if (!scroll || !scroll->widget() || !page->layout()) {
            return;
        }
        // The tab widget places its page on a resize event only; one at its present size places
        // it now, before the page is measured.
        QResizeEvent placed(ui->msgTabWidget->size(), ui->msgTabWidget->size());
        QCoreApplication::sendEvent(ui->msgTabWidget, &placed);
        page->layout()->activate();
        if (scroll->widget()->layout()) {
            scroll->widget()->layout()->activate();
        }
        const int hidden = std::max(0, scroll->widget()->height() - scroll->viewport()->height());
        if (hidden == 0 || extra >= kMostExtra) {
            return;
        }
        extra = std::min(kMostExtra, extra + hidden);
    }
}

MessageDialogLarge::~MessageDialogLarge()
{
    delete ui;
}

void MessageDialogLarge::updateFontSizeForMac()
{
    auto sized = [this](int points) {
        QFont f = font();
        f.setPointSize(points);
        return f;
    };
    ui->label_02->setFont(sized(15));
    ui->title->setFont(sized(13));
    ui->label_00->setFont(sized(13));
    ui->btnRed->setFont(sized(13));
    ui->btnCancel->setFont(sized(13));
    ui->label_01->setFont(sized(12));
}

void MessageDialogLarge::setMode(MessageBoxType mode)
{
    m_mode = mode;
    showPageFor(mode);
}

QUrl MessageDialogLarge::supportPageUrl()
{
    return QUrl(QString::fromLatin1(kDefaultSupportPage));
}

void MessageDialogLarge::on_btnLink_clicked()
{
    try {
        if (!QDesktopServices::openUrl(supportPageUrl())) {
            qCWarning(lcMessageDialog) << "the support page could not be opened";
        }
    } catch (...) {
        qCWarning(lcMessageDialog) << "opening the support page failed";
    }
}
