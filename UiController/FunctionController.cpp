/*
 * Builds a bar of function buttons and shows the panel of the chosen one in a container beside
 * them. A button's on_Checked signal leads to on_FunctionButtomChecked, which swaps the panel and
 * records the button in m_pCurrentBtn. Separately, needUpdateUi has the selected child read on a
 * worker thread, and applyChildState then shows or hides the device buttons on the GUI thread. The
 * query flags are touched on the GUI thread only, so they need no lock. initFunctionKey must run
 * before there is any button to check.
 */
#include "FunctionController.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QResizeEvent>

#include "FunctionPanelFactory.h"
#include "SceneManagerSideBarServices.h"
#include "WidgetDescription.h"
#include "ui_FunctionController.h"

Q_LOGGING_CATEGORY(lcSideBar, "lumiscope.sidebar")

namespace {
// Widths of the whole widget, between which startExpandAnimation moves it.
constexpr int kExpandedWidth = 268;
constexpr int kCollapsedWidth = 44;
constexpr int kAnimationMs = 500;
} // namespace

FunctionController::FunctionController(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FunctionController)
    , m_services(std::make_shared<SceneManagerSideBarServices>())
{
    // Registration lets these types travel as arguments of queued signal connections.
    qRegisterMetaType<MAIN_UI_STATE>("MAIN_UI_STATE");
    qRegisterMetaType<WidgetFunctionBtn::FuncBtnType>("WidgetFunctionBtn::FuncBtnType");
    ui->setupUi(this);
    m_pSettingDialog = FunctionPanelFactory::createSettingsDialog(this);

    m_pQueryTimer = new QTimer(this);
    m_pQueryTimer->setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, after the calls of the
    // current turn have been made.
    m_pQueryTimer->setInterval(0);
    connect(m_pQueryTimer, &QTimer::timeout, this, &FunctionController::startQuery);

    m_workerThread.setObjectName(QStringLiteral("sideBarWorker"));
    // Created without a parent, because Qt refuses to move an object with a parent to another
    // thread.
    m_worker = new QObject;
    m_worker->moveToThread(&m_workerThread);
    m_workerThread.start();
}

FunctionController::~FunctionController()
{
    m_expandAnimation.stop();
    // A read in progress finishes first; its answer is dropped with this object's events.
    m_workerThread.quit();
    m_workerThread.wait();
    // Comes after wait(): with the thread ended, no job can still be running on this object.
    delete m_worker;
    // Panels that were never opened have no parent yet; the others go with the container.
    for (const auto* list : {&m_fixedButtons, &m_deviceButtons, &m_publicButtons}) {
        for (WidgetFunctionBtn* button : *list) {
            // The panels are reached through their buttons, so this loop has to run before the
            // buttons are deleted.
            QWidget* panel = button->panel();
            if (panel && !panel->parent()) {
                delete panel;
            }
        }
    }
    // A deleted widget removes itself from its parent, so the base class destructor does not
    // delete these buttons again.
    qDeleteAll(m_fixedButtons);
    qDeleteAll(m_deviceButtons);
    qDeleteAll(m_publicButtons);
    delete ui;
}

// A null argument keeps the present services. Before initFunctionKey no connection is made here,
// since that method makes it; afterwards the signal is moved from the old notifier to the new one.
// A worker job already queued holds its own pointer to the old services and finishes with them.
void FunctionController::setServices(std::shared_ptr<SideBarServices> services)
{
    if (!services) {
        return;
    }
    disconnect(m_sceneConnection);
    m_services = std::move(services);
    if (!m_fixedButtons.isEmpty() && m_services->sceneNotifier()) {
        m_sceneConnection = connect(m_services->sceneNotifier(), SIGNAL(needUpdateTool()), this, SLOT(needUpdateUi()));
    }
}

QWidget* FunctionController::widgetContainer() const
{
    return ui->widgetContainer;
}

WidgetFunctionBtn* FunctionController::addButton(WidgetFunctionBtn::FuncBtnType type, QList<WidgetFunctionBtn*>& list)
{
    // The button starts without a parent; inserting it into an area's layout in initFunctionKey
    // gives it one.
    auto* button = new WidgetFunctionBtn(type, nullptr);
    list.append(button);
    connect(button, &WidgetFunctionBtn::on_Checked, this, &FunctionController::on_FunctionButtomChecked);
    // A function without a panel (or the settings button without its dialog) is not built
    // into this program yet.
    const bool available = type == WidgetFunctionBtn::FUNC_BTN_SETTING ? m_pSettingDialog != nullptr : button->panel() != nullptr;
    button->setEnabled(available);
    if (QWidget* panel = button->panel()) {
        // The panel is known only as a QWidget, so its signals are looked up by name at run time
        // and connected only where the panel declares them.
        const QMetaObject* meta = panel->metaObject();
        if ((type == WidgetFunctionBtn::FUNC_BTN_EPTZ || type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE
             || type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2)
            && meta->indexOfSignal("switchOn()") >= 0) {
            connect(panel, SIGNAL(switchOn()), this, SLOT(on_SwitchOnEvent()));
        }
        if (type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2 && meta->indexOfSignal("hotKeyFailAlert(int)") >= 0) {
            connect(panel, SIGNAL(hotKeyFailAlert(int)), this, SLOT(hotKeyFailAlertFromFunction(int)));
        }
    }
    return button;
}

void FunctionController::initFunctionKey()
{
    if (!m_fixedButtons.isEmpty()) {
        qCWarning(lcSideBar) << "initFunctionKey called twice; the side bar is already built";
        return;
    }
    using B = WidgetFunctionBtn;
    // The description button has to stay first in m_fixedButtons, because openDescriptionPage and
    // forceCheckDescriptionPage check whichever button is first. A non-empty m_fixedButtons also
    // marks the side bar as built.
    int index = 0;
    for (B::FuncBtnType type : {B::FUNC_BTN_DESCRIPTION, B::FUNC_BTN_PIP_COMPOSING}) {
        ui->toolArea_fixItemLayout->insertWidget(index++, addButton(type, m_fixedButtons));
    }
    // The background-removal button sits last in the device area, so its panel exists and the
    // devices that list 400 can open it.
    index = 0;
    for (B::FuncBtnType type : {B::FUNC_BTN_VIDEO_PROPERTY, B::FUNC_BTN_FILTER_EFFECT, B::FUNC_BTN_FACE_2D, B::FUNC_BTN_KEYSTONE,
                                B::FUNC_BTN_KEYSTONE_V2, B::FUNC_BTN_AUTO_FOCUS, B::FUNC_BTN_EPTZ,
                                B::FUNC_BTN_VIDEO_NOISE_REDUCTION, B::FUNC_BTN_BACKGROUND_REMOVE}) {
        ui->toolArea_deviceLayout->insertWidget(index++, addButton(type, m_deviceButtons));
    }
    // Starting at 1 leaves the item at position 0 of this layout ahead of the public buttons.
    index = 1;
    for (B::FuncBtnType type : {B::FUNC_BTN_USER_PROFILE, B::FUNC_BTN_USER_LOGIN, B::FUNC_BTN_SETTING}) {
        ui->toolArea_publicLayout->insertWidget(index++, addButton(type, m_publicButtons));
    }

    startExpandAnimation(true);
    if (QObject* notifier = m_services->sceneNotifier()) {
        m_sceneConnection = connect(notifier, SIGNAL(needUpdateTool()), this, SLOT(needUpdateUi()));
    }
    m_fixedButtons.first()->forceToCheck(true);
}

// Gives -1 while no function is open, and also if the open button was deleted, since the QPointer
// then turns null.
int FunctionController::getCurrentSelectType() const
{
    return m_pCurrentBtn ? m_pCurrentBtn->type() : -1;
}

void FunctionController::openDescriptionPage()
{
    if (!m_fixedButtons.isEmpty()) {
        m_fixedButtons.first()->forceToCheck(true);
    }
}

void FunctionController::on_FunctionButtomChecked(bool)
{
    // The button is found through sender(), so this slot works only when a signal invokes it; a
    // direct call returns here. The signal's bool is ignored, and updateCheckState sets the check
    // marks from m_pCurrentBtn instead.
    auto* button = qobject_cast<WidgetFunctionBtn*>(sender());
    if (!button || button->objectName() != QLatin1String("WidgetFunctionBtn")) {
        return;
    }
    if (!button->isEnabled()) {
        qCInfo(lcSideBar) << "function" << button->type() << "is not available in this build";
        updateCheckState(false, false);
        return;
    }
    const int type = button->type();

    if (type == WidgetFunctionBtn::FUNC_BTN_SETTING) {
        // Settings never becomes the current function. The mark goes back to the open function
        // before exec(), which blocks until the dialog closes.
        updateCheckState(false, false);
        if (m_pSettingDialog && !m_pSettingDialog->isVisible()) {
            m_pSettingDialog->exec();
        }
        return;
    }

    if (type == WidgetFunctionBtn::FUNC_BTN_USER_LOGIN && !m_services->isMemberLoggedIn()) {
        m_services->runLogInWindow();
        // Asked again after the log-in window returns: still not logged in means the description
        // page opens instead, while a successful log-in goes on to open the login panel below.
        if (!m_services->isMemberLoggedIn()) {
            openDescriptionPage();
            updateCheckState(false, false);
            return;
        }
        updateCheckState(false, false);
    }

    if (type != WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2) {
        std::shared_ptr<SideBarServices> services = m_services;
        // The job captures a copy of the shared pointer rather than this, so the services live
        // until it has run, even if setServices replaces them meanwhile.
        runOnWorker([services] { services->closeDrawQuadFunction(); });
    }

    // Emitted before m_pCurrentBtn changes, so a directly connected slot that calls
    // getCurrentSelectType still gets the previous function. Choosing the open function again
    // emits nothing.
    if (!m_pCurrentBtn || m_pCurrentBtn->type() != type) {
        emit functionControllerSelectTypeChange(static_cast<WidgetFunctionBtn::FuncBtnType>(type));
    }
    m_pCurrentBtn = button;

    if (type == WidgetFunctionBtn::FUNC_BTN_DESCRIPTION) {
        updateDescriptionInfo();
    } else {
        clearCurrentWidgetInWidgetContainerLayout();
        if (QWidget* panel = button->panel()) {
            // Adding the panel to the layout makes it a child of the container, which deletes it
            // from then on. The panel may have been hidden by an earlier clearing, hence the
            // show() below.
            ui->widgetContainerLayout->addWidget(panel);
            if (panel->isHidden()) {
                panel->show();
            }
        }
    }
    resizeContextWidget();
    updateCheckState(false, false);

    if (!m_bSkipZoomUpdate) {
        m_services->updateZoomSliderPos();
    }
    // The skip request lasts for one completed opening; the next one updates the zoom slider
    // again.
    m_bSkipZoomUpdate = false;
}

void FunctionController::updateCheckState(bool collapse, bool keepChecked)
{
    for (const auto* list : {&m_fixedButtons, &m_deviceButtons, &m_publicButtons}) {
        for (WidgetFunctionBtn* button : *list) {
            bool checked = false;
            if (m_pCurrentBtn || collapse) {
                // Without collapse, only the current button is checked. With collapse, keepChecked
                // decides: (true, false) clears all the marks, (true, true) leaves the current
                // one. m_pCurrentBtn itself is not changed.
                checked = button == m_pCurrentBtn && (!collapse || keepChecked);
            }
            button->setCheckState(checked);
        }
    }
}

void FunctionController::onMainUiStateChanged(MAIN_UI_STATE)
{
    needUpdateUi();
}

// Jobs run one at a time in the order they were queued, so a slow one delays those behind it. They
// run off the GUI thread and must not touch widgets.
void FunctionController::runOnWorker(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

// Three calls in one turn start the timer once and cause one read. Two more calls while that read
// runs only set m_bQueryPending, and applyChildState turns them into a single further read.
void FunctionController::needUpdateUi()
{
    if (m_bQueryRunning) {
        // One read at a time; the latest request is answered by one more read afterwards.
        m_bQueryPending = true;
        return;
    }
    if (!m_pQueryTimer->isActive()) {
        m_pQueryTimer->start();
    }
}

void FunctionController::startQuery()
{
    m_bQueryRunning = true;
    std::shared_ptr<SideBarServices> services = m_services;
    // The job uses this only as the target of the queued call back. The destructor waits for the
    // thread to end, so the object outlives the job.
    runOnWorker([services, this] {
        const SideBarServices::ChildState state = services->readSelectedChild();
        QMetaObject::invokeMethod(
            this, [this, state] { applyChildState(state); }, Qt::QueuedConnection);
    });
}

void FunctionController::applyChildState(const SideBarServices::ChildState& state)
{
    // Cleared first, so that the needUpdateUi call at the end can start the timer instead of
    // marking another pending read.
    m_bQueryRunning = false;
    if (state.found && state.state == 1) {
        for (WidgetFunctionBtn* button : qAsConst(m_deviceButtons)) {
            if (state.supportFunctions.contains(button->type())) {
                button->show();
                button->updateUi();
            } else {
                // The open function is losing its button, so the description page takes over
                // before the button is hidden.
                if (button == m_pCurrentBtn) {
                    openDescriptionPage();
                }
                button->hide();
            }
        }
    } else {
        qCInfo(lcSideBar) << "!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        bool openWasDevice = false;
        for (WidgetFunctionBtn* button : qAsConst(m_deviceButtons)) {
            openWasDevice = openWasDevice || button == m_pCurrentBtn;
            button->hide();
        }
        // Opened once, after the loop, when the device buttons are already hidden.
        if (openWasDevice) {
            openDescriptionPage();
        }
    }
    // The description page may have been opened before the loop had settled the remaining buttons,
    // so its rows are built again from the final set.
    updateDescriptionInfo();
    resizeContextWidget();

    if (m_bQueryPending) {
        // Reset before asking again; left set, it would make each answer trigger another read
        // without end.
        m_bQueryPending = false;
        needUpdateUi();
    }
}

// Rebuilds the description page's rows from the buttons' places and texts. It does nothing unless
// that page is open, so callers may call it after any change of size, language or button
// visibility.
void FunctionController::updateDescriptionInfo()
{
    if (!m_pCurrentBtn || m_pCurrentBtn->type() != WidgetFunctionBtn::FUNC_BTN_DESCRIPTION) {
        return;
    }
    auto* description = qobject_cast<WidgetDescription*>(m_pCurrentBtn->panel());
    if (!description) {
        return;
    }
    clearCurrentWidgetInWidgetContainerLayout();
    update();

    QList<DesButton*> fixList;
    for (WidgetFunctionBtn* button : qAsConst(m_fixedButtons)) {
        DesButton* carrier = button->desButton();
        carrier->mRect = button->geometry();
        carrier->mText = button->getDesText();
        fixList << carrier;
    }
    QList<DesButton*> deviceList;
    int k = 0;
    for (WidgetFunctionBtn* button : qAsConst(m_deviceButtons)) {
        // isVisible() is also false while a parent is hidden, so the device list stays empty until
        // the side bar itself is on screen.
        if (!button->isVisible()) {
            continue;
        }
        DesButton* carrier = button->desButton();
        // The place is computed, because after a show or hide geometry() keeps the old value until
        // the layout runs again. With buttons 40 high, the third visible one gets y 80, however
        // many hidden ones lie between.
        carrier->mRect = QRect(0, k * button->height(), button->width(), button->height());
        carrier->mText = button->getDesText();
        deviceList << carrier;
        ++k;
    }
    QList<DesButton*> publicList;
    for (WidgetFunctionBtn* button : qAsConst(m_publicButtons)) {
        DesButton* carrier = button->desButton();
        carrier->mRect = button->geometry();
        carrier->mText = button->getDesText();
        publicList << carrier;
    }
    // The areas' tops within the side bar; the rows lie in the panel container, whose top is
    // the side bar's top.
    const int deviceOffset = ui->toolArea_device->mapTo(this, QPoint(0, 0)).y();
    const int publicOffset = ui->toolArea_public->mapTo(this, QPoint(0, 0)).y();
    description->updateDescription(fixList, deviceList, deviceOffset, publicList, publicOffset);
    ui->widgetContainerLayout->addWidget(description);
    if (description->isHidden()) {
        description->show();
    }
}

void FunctionController::clearCurrentWidgetInWidgetContainerLayout()
{
    // takeAt hands over the layout item, which is deleted here, while the widget stays a child of
    // the container for later use. It has to be hidden, since leaving the layout alone would keep
    // it on screen beside the next panel.
    while (QLayoutItem* item = ui->widgetContainerLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
        }
        delete item;
    }
}

void FunctionController::resizeContextWidget()
{
    if (m_pCurrentBtn && m_pCurrentBtn->type() != WidgetFunctionBtn::FUNC_BTN_DESCRIPTION && m_pCurrentBtn->panel()) {
        m_pCurrentBtn->panel()->resize(ui->widgetContainer->size());
    }
}

void FunctionController::updateResize()
{
    ui->mainWidget->resize(size());
    // The container gets what the tool bar's minimum width leaves: with a minimum of 44, a width
    // of 268 leaves 224. It is sized before resizeContextWidget, which copies its size to the open
    // panel.
    ui->widgetContainer->resize(width() - ui->toolBarWidget->minimumWidth(), height());
    ui->toolBarWidget->setFixedHeight(height());
    resizeContextWidget();
    updateDescriptionInfo();
}

void FunctionController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateResize();
}

void FunctionController::updateHotKeyInfo()
{
    for (const auto* list : {&m_fixedButtons, &m_deviceButtons, &m_publicButtons}) {
        for (WidgetFunctionBtn* button : *list) {
            button->updateHotKeyInfo();
        }
    }
}

void FunctionController::forceCheckDescriptionPage(bool skipZoomUpdate)
{
    if (m_fixedButtons.isEmpty()) {
        return;
    }
    if (skipZoomUpdate) {
        // Set before the check below, whose handler reads and clears it. Passing false does not
        // withdraw an earlier request.
        m_bSkipZoomUpdate = true;
    }
    m_fixedButtons.first()->forceToCheck(true);
}

void FunctionController::startExpandAnimation(bool expand)
{
    m_expandAnimation.stop();
    m_expandAnimation.setEasingCurve(QEasingCurve::InOutQuart);
    // The connections must be made once only; repeated on each start, they would run the slots
    // several times per step.
    if (!m_bAnimationConfigured) {
        m_expandAnimation.setTargetObject(this);
        m_expandAnimation.setPropertyName("geometry");
        m_expandAnimation.setLoopCount(1);
        m_expandAnimation.setDuration(kAnimationMs);
        connect(&m_expandAnimation, &QPropertyAnimation::valueChanged, this, &FunctionController::expandAnimationValueChanged);
        connect(&m_expandAnimation, &QPropertyAnimation::finished, this, &FunctionController::expandAnimationFinished);
        m_bAnimationConfigured = true;
    }
    // Starts from the present geometry, so a run interrupted at width 150 collapses from 150 to 44
    // without a jump, still over the full duration.
    const QRect start = geometry();
    QRect end = start;
    end.setWidth(expand ? kExpandedWidth : kCollapsedWidth);
    m_expandAnimation.setStartValue(start);
    m_expandAnimation.setEndValue(end);
    if (!expand) {
        updateCheckState(true, false);
    }
    m_expandAnimation.start();
}

void FunctionController::expandAnimationValueChanged(const QVariant& value)
{
    // Sets the minimum and maximum width together. The limits left by the previous step would
    // otherwise hold the animated geometry back, and a surrounding layout could choose another
    // width.
    setFixedWidth(value.toRect().width());
}

void FunctionController::expandAnimationFinished()
{
    repaint();
}

void FunctionController::childSetExpand(bool)
{
}

// Lets the EPTZ panel and the keystone panels exclude each other: when one side signals switchOn,
// setSwitchForce(false) is called on the other. The side is told by the sender's object name, so
// renaming a panel object breaks the link. Panels whose button is not visible are left alone.
void FunctionController::on_SwitchOnEvent()
{
    const QString from = sender() ? sender()->objectName() : QString();
    if (from == QLatin1String("widgetEptz")) {
        for (WidgetFunctionBtn* button : qAsConst(m_deviceButtons)) {
            const int type = button->type();
            if ((type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2 || type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE)
                && button->isVisible() && button->panel()) {
                // Called by name, since the panel's class is not known here. The loop goes on
                // because both keystone types may be present, whereas the EPTZ branch stops at its
                // single button.
                QMetaObject::invokeMethod(button->panel(), "setSwitchForce", Q_ARG(bool, false));
            }
        }
    } else if (from == QLatin1String("WidgetKeystoneCorrection") || from == QLatin1String("WidgetKeystoneCorrectionV2")) {
        for (WidgetFunctionBtn* button : qAsConst(m_deviceButtons)) {
            if (button->type() == WidgetFunctionBtn::FUNC_BTN_EPTZ && button->isVisible()) {
                if (button->panel()) {
                    QMetaObject::invokeMethod(button->panel(), "setSwitchForce", Q_ARG(bool, false));
                }
                break;
            }
        }
    }
}

void FunctionController::hotKeyFailAlertFromFunction(int type)
{
    emit hotKeyFailAlert(type);
}

void FunctionController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateDescriptionInfo();
    }
}
