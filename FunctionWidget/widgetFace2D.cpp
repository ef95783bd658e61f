/*
 * Runs the face effects panel: it offers a tile for each effect package found or, when the
 * landmark model or the packages are missing, a download page. Every show rescans the content
 * through choosePage, which fills the catalogue before showPageForContent picks the page and
 * builds the tiles once. Scene updates flow into the controls through onUiUpdated under the
 * m_bUpdating flag, while a click or hot key flows out through on_enableSwitch_toggled to the
 * scene manager. The hot key is handled from the event loop with a short lock-out.
 */
#include "widgetFace2D.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ButtonTextFit.h"
#include "GlobalSettingController.h"
#include "PanelHotKey.h"
#include "PanelSceneCalls.h"
#include "ResourceCheckRequest.h"
#include "WidgetFace2dItem.h"
#include "ui_widgetFace2D.h"
#include "websocketmanager.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcFace2D, "lumiscope.effects.face2d")

namespace {
constexpr int kHotkeyBusyMs = 100;
constexpr int kFunctionFace2D = 300; // WidgetFunctionBtn::FUNC_BTN_FACE_2D
} // namespace

widgetFace2D::widgetFace2D(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::widgetFace2D),
      m_pCatalogue(new EffectCatalogue(this, EffectCatalogue::ModelKind::FaceLandmarks)),
      m_pGridContent(new QWidget),
      m_pTileHolder(new QWidget),
      m_pContentLayout(new QVBoxLayout(m_pGridContent)),
      m_pGroup(new QButtonGroup(this))
{
    ui->setupUi(this);
    // The user's switch-on asks the resource watchdog for an immediate check.
    connect(ui->enableSwitch, &QAbstractButton::clicked, this, [](bool on) {
        if (on) {
            ResourceCheckRequest::requestNow("face effects");
        }
    });
    updateFontSizeForMac();
    ui->btnStartDownload->installEventFilter(this);

    m_pGridContent->setObjectName(QStringLiteral("scrollArea_Face2D_Widget"));
    ui->scrollArea_Face2D->setWidgetResizable(true);
    ui->scrollArea_Face2D->setWidget(m_pGridContent); // the form's placeholder is deleted
    m_pContentLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_pContentLayout->setContentsMargins(0, 0, 0, 0);
    ui->face2dEffectTabWidget->tabBar()->hide();

    // The tiles should exist before scene updates are followed, since onUiUpdated looks for the
    // child's effect among them.
    choosePage();

    PanelSceneCalls* services = PanelSceneCalls::instance();
    services->followSceneUpdates(this);
    services->followHotkeys(this);
    ui->comboBox->setItemDelegate(new QStyledItemDelegate(ui->comboBox));
}

widgetFace2D::~widgetFace2D()
{
    // Once refreshFace2DItem has added the holder to the content's layout, it has a parent that
    // deletes it; until then this class owns it.
    if (!m_pTileHolder->parent()) {
        delete m_pTileHolder; // the grid was never built
    }
    ui->btnStartDownload->removeEventFilter(this);
    delete ui;
}

void widgetFace2D::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->titleLabel, ui->des01, ui->des02, ui->comboBox, ui->btnStartDownload,
                               ui->subTitleLabel},
                              font(), 15);
}

void widgetFace2D::checkUpdateEffectList()
{
    m_pCatalogue->checkUpdateEffectList();
}

void widgetFace2D::updateEffectDetialList()
{
    if (m_pCatalogue->updateEffectDetialList()) {
        PanelSceneCalls::instance()->publishFaceEffects(m_pCatalogue->faceEffects());
    }
}

bool widgetFace2D::checkFaceDetectModelExist()
{
    // What the face stage reads here: the 68-point landmark model (see EffectCatalogue.h).
    return m_pCatalogue->checkModelExist();
}

QList<downloadItem> widgetFace2D::getNeedUpdateList()
{
    QList<downloadItem> list = m_pCatalogue->getNeedUpdateList();
    // The scan inside may have found packages: the web-socket server offers them too.
    PanelSceneCalls::instance()->publishFaceEffects(m_pCatalogue->faceEffects());
    return list;
}

void widgetFace2D::choosePage()
{
    checkUpdateEffectList();
    updateEffectDetialList();
    showPageForContent();
}

void widgetFace2D::showPageForContent()
{
    const bool model = checkFaceDetectModelExist();
    // Kept for updateDownloadPage, which also runs on a language change, without a new look for
    // the model.
    m_bModelMissing = !model;
    if (model && !m_pCatalogue->m_listEffectItemInfo.isEmpty()) {
        refreshFace2DItem();
        ui->face2dEffectTabWidget->setCurrentWidget(ui->faceEffectPage);
    } else {
        ui->face2dEffectTabWidget->setCurrentWidget(ui->beforeDownloadPage);
    }
    updateDownloadPage();
}

void widgetFace2D::updateDownloadPage()
{
    // Without the landmark model no download helps unless a configured server offers one:
    // the page says what is missing and how to get it instead of offering the download.
    const bool offerDownload = !m_bModelMissing || m_pCatalogue->modelCanBeDownloaded();
    if (m_bModelMissing) {
        ui->des01->setText(tr("LAB_EFFECT_NO_FACE_MODEL"));
    } else {
        ui->des01->setText(tr("LAB_EFFECT_DES"));
    }
    // The download is hidden in one case only: the model is missing and cannot be downloaded. With
    // the model present but no packages, it is offered.
    ui->des02->setVisible(offerDownload);
    ui->hWidget_DownloadBtn_2->setVisible(offerDownload);
    ui->hWidget_DownloadBtn->setVisible(offerDownload);
}

void widgetFace2D::refreshFace2DItem()
{
    // choosePage comes here on every show with content; the grid is built the first time, and
    // later calls keep the tiles with their checked state.
    if (m_pGrid) {
        return;
    }
    m_pGrid = new QGridLayout(m_pTileHolder);
    m_pGrid->setVerticalSpacing(16);
    m_pGrid->setHorizontalSpacing(16);
    m_pGrid->setContentsMargins(0, 0, 0, 0);
    const QList<EffectItemInfo> effects = m_pCatalogue->m_listEffectItemInfo;
    for (int i = 0; i < effects.size(); ++i) {
        // The grid gives the tile its parent. Tiles 0 and 1 land in row 0, tiles 2 and 3 in row 2,
        // and tile 5 in row 4, column 1; the odd rows stay empty.
        auto* tile = new WidgetFace2dItem(effects.at(i), m_pGroup, nullptr);
        // Two a row; a pair sits in the row of its first tile's position.
        m_pGrid->addWidget(tile, i - i % 2, i % 2);
        m_listItems.append(tile);
    }
    m_pContentLayout->addWidget(m_pTileHolder);
    m_pContentLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
}

void widgetFace2D::onUiUpdated()
{
    // While the flag is set, on_enableSwitch_toggled returns at once, so showing the child's state
    // is not written back as a user's choice. Every return below must clear it, or the switch
    // would stop working.
    m_bUpdating = true;
    SCENE_CHILD_INFO child;
    if (!PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        qCInfo(lcFace2D) << "!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        m_bUpdating = false;
        return;
    }
    qCInfo(lcFace2D) << "child" << child.strChildId << "face effect" << child.bIsFace2dOn << "file"
                     << child.strLastFace2dFilePath;
    if (ui->enableSwitch->isChecked() != child.bIsFace2dOn) {
        ui->enableSwitch->setChecked(child.bIsFace2dOn);
    }
    for (WidgetFace2dItem* tile : qAsConst(m_listItems)) {
        const QString path = tile->getFilePath();
        // An empty path is excluded, since a tile without a file would otherwise match a child
        // that has no last effect.
        if (!path.isEmpty() && path == child.strLastFace2dFilePath) {
            tile->forceToCheck();
        }
    }
    m_bUpdating = false;
}

void widgetFace2D::on_enableSwitch_toggled(bool checked)
{
    if (m_bUpdating) {
        return;
    }
    PanelSceneCalls* services = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!services->getCurrentChildInfo(child)) {
        return;
    }
    bool matched = false;
    for (WidgetFace2dItem* tile : qAsConst(m_listItems)) {
        const QString path = tile->getFilePath();
        if (!path.isEmpty() && path == child.strLastFace2dFilePath) {
            matched = true;
            break;
        }
    }
    // The child's last file is not among the tiles, as with a child whose last file is empty, so
    // the first tile becomes its effect before enableFace2D is called.
    if (!matched && !m_listItems.isEmpty()) {
        WidgetFace2dItem* first = m_listItems.first();
        first->forceToCheck();
        services->updateSceneChildFace2d(child.strChildId, first->getFilePath());
    }
    // The model folder is handed over before the effect is enabled, so that it is known by then.
    services->setResourceFolder(child.strChildId, EffectCatalogue::modelFolder());
    const bool result = services->enableFace2D(child.strChildId, checked);
    qCInfo(lcFace2D) << "enableFace2D = " << checked << "bResult = " << result;
    services->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_Face2D"), checked);
}

void widgetFace2D::on_btnStartDownload_clicked()
{
    const int result = m_pCatalogue->runDownload(this, ui->comboBox->currentIndex());
    if (result != 0 && result != 1) {
        return;
    }
    updateEffectDetialList();
    showPageForContent();
    PanelSceneCalls* services = PanelSceneCalls::instance();
    const QVector<SCENE_INFO> scenes = services->getSceneInfo();
    if (scenes.isEmpty()) {
        return;
    }
    const int current = services->getCurrentSceneIndex();
    if (current < 0 || current >= scenes.size()) {
        return;
    }
    for (const SCENE_CHILD_INFO& child : scenes.at(current).childList) {
        if (child.bIsFace2dOn) {
            services->updateSceneChildInfo(child, false);
        }
    }
}

void widgetFace2D::globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad)
{
    // Any Control combination takes the lock, matching or not, and key events during it are
    // dropped, so a quick series of presses flips the switch once. The handler runs from the event
    // loop and the lock ends 100 ms after it: with a handler done at 5 ms, presses are ignored
    // until about 105 ms.
    if (!control || m_bIsBusy) {
        return;
    }
    m_bIsBusy = true;
    // With this as the context object, a pending call is dropped if the panel is destroyed.
    QTimer::singleShot(0, this, [this, key, shift, alt, keypad] {
        globalKeyPressedHandler(key, shift, alt, keypad);
        QTimer::singleShot(kHotkeyBusyMs, this, [this] { m_bIsBusy = false; });
    });
}

void widgetFace2D::globalKeyPressedHandler(int key, bool shift, bool alt, bool keypad)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getHotkeyAllowFace2D()) {
        return;
    }
    if (!panel_hotkey::matches(settings->getHotkeyFace2DKey(), settings->getHotkeyFace2DModifiers(), key, shift, alt,
                               keypad)) {
        return;
    }
    PanelSceneCalls* services = PanelSceneCalls::instance();
    services->sendHotKeyUsing(QStringLiteral("HotKey_Face2D"));
    if (services->selectedChildOffers(kFunctionFace2D)) {
        // click is used rather than setChecked because it emits clicked as well, so a switch-on by
        // hot key also asks for the resource check set up in the constructor.
        ui->enableSwitch->click();
    }
}

void widgetFace2D::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!ui) {
        return;
    }
    const int h = height();
    ui->containerWidget->setFixedHeight(h);
    // With a height of 800 and a title bar of 40, the tab widget gets 761 and the scroll area 656.
    ui->face2dEffectTabWidget->setFixedHeight(h - ui->titleBar->height() + 1);
    ui->scrollArea_Face2D->setFixedHeight(h - ui->titleBar->height() - 104);
}

void widgetFace2D::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    choosePage();
}

void widgetFace2D::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
        // retranslateUi can put the form's text back into des01, so the text for the present case
        // is set again after it.
        updateDownloadPage();
        for (WidgetFace2dItem* tile : qAsConst(m_listItems)) {
            // The tiles are created in code, outside the form, so retranslateUi does not reach
            // them.
            tile->updateFaceEffectText();
        }
        fitDownloadButtonText();
    }
}

bool widgetFace2D::eventFilter(QObject* object, QEvent* event)
{
    if (object == ui->btnStartDownload && event->type() == QEvent::Resize) {
        fitDownloadButtonText();
    }
    return QWidget::eventFilter(object, event);
}

void widgetFace2D::fitDownloadButtonText()
{
    // 15 is the button's size from updateFontSizeForMac; the two must change together.
    button_text::fitToWidth(ui->btnStartDownload, 15, 9);
}
