/*
 * Frames the preset page with a title bar and a scroll area and passes calls and signals between
 * the side bar and the page. Its own logic is small: the restore button follows the mode the page
 * announces, and scrolling refreshes the thumbnails at a limited rate. eventFilter and
 * onWheelRefreshTimeout share that limit through the single-shot timer and the pending flag: a
 * running timer means that scrolling caused a refresh less than a period ago.
 */
#include "widgetEptz.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

#include "PanelSceneCalls.h"
#include "SceneChildInfo.h"
#include "ui_widgetEptz.h"
#include "widgetEptzPage.h"
#include "WidgetFont.h"

widgetEptz::widgetEptz(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::widgetEptz)
    , m_pPage(nullptr)
    , m_pWheelRefreshTimer(new QTimer(this))
{
    ui->setupUi(this);
    m_pPage = new widgetEptzPage(this);
    widget_font::setPointSize(ui->titleLabel, 15);

    ui->scrollAreaEptz->setWidgetResizable(true);
    ui->scrollAreaEptz->setWidget(m_pPage); // the form's placeholder is deleted

    ui->scrollAreaEptz->installEventFilter(this);
    m_pPage->installEventFilter(this);

    // The page is built before these connections, so signals it emits in its constructor do not
    // arrive here.
    connect(m_pPage, &widgetEptzPage::eptzModeChanged, this, &widgetEptz::eptzModeChanged);
    connect(m_pPage, &widgetEptzPage::switchOn, this, &widgetEptz::slotSwitchOn);

    m_pWheelRefreshTimer->setSingleShot(true);
    m_pWheelRefreshTimer->setInterval(kWheelRefreshPeriodMs);
    connect(m_pWheelRefreshTimer, &QTimer::timeout, this, &widgetEptz::onWheelRefreshTimeout);
}

widgetEptz::~widgetEptz()
{
    delete ui;
}

void widgetEptz::initPropertySetting()
{
    m_pPage->initPropertySetting();
}

void widgetEptz::setSwitchForce(bool on)
{
    m_pPage->setSwitchForce(on);
}

void widgetEptz::updateHotKeyInfo()
{
    m_pPage->updateEptzHotkey();
}

void widgetEptz::updateEptzInfo(int nIndex)
{
    m_pPage->updateEptyItem(nIndex);
}

void widgetEptz::eptzModeChanged(int mode)
{
    ui->restoreButton->setVisible(mode == 0);
}

void widgetEptz::on_restoreButton_clicked()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        // The scene manager resets the selected preset to the whole picture and announces it
        // with updateEptzItem, so that its item refreshes.
        PanelSceneCalls::instance()->setEptzRestore(child);
    }
    // The click is reported even when no child is selected and nothing was restored.
    calls->sendClickEvent(QStringLiteral("RestoreDefaults_Eptz"));
}

void widgetEptz::slotSwitchOn()
{
    emit switchOn();
}

bool widgetEptz::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ui->scrollAreaEptz || watched == m_pPage)
        && (event->type() == QEvent::Wheel || event->type() == QEvent::Scroll)) {
        // Every thumbnail refresh re-cuts, re-renders and re-publishes six pictures, so a burst
        // of wheel steps refreshes at once and then at most once more when the period ends.
        if (m_pWheelRefreshTimer->isActive()) {
            // Only remembered here; many steps within one period still make a single later
            // refresh.
            m_bWheelRefreshPending = true;
        } else {
            m_pPage->updateEptzImage();
            m_pWheelRefreshTimer->start();
        }
    }
    return QWidget::eventFilter(watched, event); // never consumed: the area still scrolls
}

void widgetEptz::onWheelRefreshTimeout()
{
    if (!m_bWheelRefreshPending) {
        return;
    }
    m_bWheelRefreshPending = false;
    m_pPage->updateEptzImage();
    // Restarting the timer after a late refresh keeps the spacing. Steps at 0, 40 and 90 ms
    // refresh at 0 and 150; a step at 200 then waits until 300, and a period without steps lets
    // the timer rest.
    m_pWheelRefreshTimer->start();
}

void widgetEptz::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!ui) {
        return;
    }
    const int h = height();
    ui->containerWidget->setFixedHeight(h);
    ui->scrollAreaEptz->setFixedHeight(h - ui->titleBar->height());
}

void widgetEptz::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
    }
}
