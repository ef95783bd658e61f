/*
 * Shows camera property cells on two pages, Basic and Advanced, inside one scroll area, and passes
 * refresh, reset, skin and language changes on to them. The constructor creates all cells first,
 * then the form, then calls InitPropertySetting, which places the cells in their pages. A layout
 * pointer that is still null means that its page is not built yet, so the same Init methods build
 * on their first call and refresh the cells on later ones. The tab buttons afterwards only switch
 * page visibility. Resets come from the button or from WebsocketManager's signal, and both end in
 * on_btnReset_clicked.
 */
#include "widgetproperty.h"

#include "ui_WidgetProperty.h"

#include <QEvent>
#include <QResizeEvent>
#include <QSpacerItem>

#include "ButtonTextFit.h"
#include "GlobalSettingController.h"
#include "LumiscopeGa.h"
#include "PropertyCellSupport.h"
#include "websocketmanager.h"
#include "propertycelltypeb.h"
#include "propertycelltypec.h"
#include "propertycelltyped.h"
#include "WidgetFont.h"

WidgetProperty::WidgetProperty(QWidget* parent)
    // The cells start as children of their page, so that a cell whose first refresh shows it
    // never appears as a window of its own.
    : QWidget(parent),
      m_pContent(new QWidget(this)),
      m_contentLayout(m_pContent),
      m_pNormalPage(new QWidget(this)),
      m_pBrightness(new PropertyCellTypeB(CamPropertyType::Brightness, m_pNormalPage)),
      m_pContrast(new PropertyCellTypeB(CamPropertyType::Contrast, m_pNormalPage)),
      m_pHue(new PropertyCellTypeB(CamPropertyType::Hue, m_pNormalPage)),
      m_pSharpness(new PropertyCellTypeB(CamPropertyType::Sharpness, m_pNormalPage)),
      m_pSaturation(new PropertyCellTypeB(CamPropertyType::Saturation, m_pNormalPage)),
      m_pAdvancePage(new QWidget(this)),
      m_pBacklight(new PropertyCellTypeB(CamPropertyType::BackLightCompensation, m_pAdvancePage)),
      m_pExposure(new PropertyCellTypeB(CamPropertyType::Exposure, m_pAdvancePage)),
      m_pGain(new PropertyCellTypeB(CamPropertyType::Gain, m_pAdvancePage)),
      m_pGamma(new PropertyCellTypeB(CamPropertyType::Gamma, m_pAdvancePage)),
      m_pWhiteBalance(new PropertyCellTypeB(CamPropertyType::WhiteBalance, m_pAdvancePage)),
      m_pIris(new PropertyCellTypeB(CamPropertyType::Iris, m_pAdvancePage)),
      m_pPowerLine(new PropertyCellTypeD(CamPropertyType::PowerLineFrequency, m_pAdvancePage)),
      m_pLowLight(new PropertyCellTypeC(CamPropertyType::LowLight, m_pAdvancePage)),
      m_pColorEnable(new PropertyCellTypeC(CamPropertyType::ColorEnable, m_pAdvancePage))
{
    // The form is known only once it is whole (resizeEvent looks at it).
    auto* form = new Ui::WidgetProperty;
    form->setupUi(this);
    ui = form;
    updateFontSizeForMac();
    ui->scrollAreaProperty->setWidgetResizable(true);
    // The scroll area becomes the owner of m_pContent here. The layout m_contentLayout is a member
    // of the panel, not a heap object: it is destroyed with the panel's members, before the base
    // class deletes the child widgets, and so is not deleted twice.
    ui->scrollAreaProperty->setWidget(m_pContent);
    m_contentLayout.setSizeConstraint(QLayout::SetMinimumSize);
    m_contentLayout.setContentsMargins(0, 0, 0, 0);
    InitPropertySetting();
    // Queued, so that the reset runs from the panel's own event loop even when the signal is
    // emitted on another thread; the slot touches widgets.
    connect(WebsocketManager::singleton(), &WebsocketManager::restoreVideoProperty, this,
            &WidgetProperty::onRestoreVideoProperty, Qt::QueuedConnection);
}

WidgetProperty::~WidgetProperty()
{
    // Frees only the form's table of pointers. The widgets it points to are children of the panel
    // and go with it.
    delete ui;
}

// Runs without a platform check. It needs ui to be set, so the constructor calls it only after
// setupUi. The tab captions get 15 points here and may then be made smaller by fitTabTexts.
void WidgetProperty::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->label, ui->rtbNormal, ui->rtbAdvance}, font(), 15);
    fitTabTexts();
}

// The two page tabs are 110 px wide each, narrower than some translations need at 15 points: both
// captions step down together until each shows whole, clear of its tab's edges, so that the two
// read alike.
void WidgetProperty::fitTabTexts()
{
    constexpr int kEdge = 4;
    // Measures both captions in the candidate font, not in the font that the tabs have now. A tab
    // 110 px wide leaves 110 - 2 * 4 = 102 px: a caption of 102 px fits, one of 103 px does not.
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        for (QAbstractButton* tab : {static_cast<QAbstractButton*>(ui->rtbNormal), static_cast<QAbstractButton*>(ui->rtbAdvance)}) {
            if (metrics.horizontalAdvance(tab->text()) > tab->width() - 2 * kEdge) {
                return false;
            }
        }
        return true;
    };
    // Only the first tab's font is stepped, between 15 and 9 points, but the test covers both
    // tabs, so copying the result to the second tab is enough. The start at 15 lets the captions
    // grow again after a change to a language with shorter words.
    button_text::stepDownUntil(ui->rtbNormal, 15, 9, fits);
    ui->rtbAdvance->setFont(ui->rtbNormal->font());
}

QList<QWidget*> WidgetProperty::basicCells() const
{
    return {m_pBrightness, m_pContrast, m_pHue, m_pSaturation, m_pSharpness};
}

QList<QWidget*> WidgetProperty::advancedCells() const
{
    return {m_pLowLight, m_pColorEnable, m_pPowerLine, m_pBacklight, m_pExposure,
            m_pGain,     m_pGamma,       m_pWhiteBalance, m_pIris};
}

// May be called again at any time to refresh the cells. Visibility is set from the tabs' checked
// state after both pages exist, because a toggle that comes before a page is built is ignored by
// the slots below.
void WidgetProperty::InitPropertySetting()
{
    InitNormalSetting();
    InitAdvanceSetting();
    if (m_pNormalLayout) {
        m_pNormalPage->setVisible(ui->rtbNormal->isChecked());
    }
    if (m_pAdvanceLayout) {
        m_pAdvancePage->setVisible(ui->rtbAdvance->isChecked());
    }
}

namespace {
QVBoxLayout* buildPage(QWidget* page, const QList<QWidget*>& cells)
{
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    layout->setContentsMargins(12, 16, 12, 0);
    for (QWidget* cell : cells) {
        layout->addWidget(cell);
    }
    // Takes up the height left over, so that the cells stay together at the top instead of
    // spreading over the page.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
    return layout;
}
} // namespace

void WidgetProperty::InitNormalSetting()
{
    // The first call only places the cells and returns; the refresh below starts with the second
    // call.
    if (!m_pNormalLayout) {
        m_pNormalLayout = buildPage(m_pNormalPage, basicCells());
        m_contentLayout.addWidget(m_pNormalPage);
        return;
    }
    for (PropertyCellTypeB* cell : {m_pBrightness, m_pContrast, m_pHue, m_pSaturation, m_pSharpness}) {
        cell->UpdatePropertySetting(nullptr);
    }
}

void WidgetProperty::InitAdvanceSetting()
{
    if (!m_pAdvanceLayout) {
        m_pAdvanceLayout = buildPage(m_pAdvancePage, advancedCells());
        m_contentLayout.addWidget(m_pAdvancePage);
        // Connected in the building branch, which runs once. In the refresh part below, each call
        // would add one more connection and gain would be notified several times for one change of
        // exposure.
        connect(m_pExposure, &PropertyCellTypeB::autoAlret, m_pGain, &PropertyCellTypeB::otherPropertyAutoAlret);
        return;
    }
    m_pColorEnable->UpdatePropertySetting(nullptr);
    m_pLowLight->UpdatePropertySetting(nullptr);
    m_pPowerLine->UpdatePropertySetting(nullptr);
    for (PropertyCellTypeB* cell : {m_pBacklight, m_pExposure, m_pGain, m_pGamma, m_pWhiteBalance, m_pIris}) {
        cell->UpdatePropertySetting(nullptr);
    }
}

// Bound by Qt's naming rule on_<object>_<signal>, not by a connect call here: renaming the button
// or the slot would cut the link without a compile error. Each tab shows or hides only its own
// page, so the pages alternate only as far as the buttons do.
void WidgetProperty::on_rtbNormal_toggled(bool checked)
{
    if (m_pNormalLayout) {
        m_pNormalPage->setVisible(checked);
    }
}

void WidgetProperty::on_rtbAdvance_toggled(bool checked)
{
    if (m_pAdvanceLayout) {
        m_pAdvancePage->setVisible(checked);
    }
}

// Resets the cells of both pages, whichever tab is open.
void WidgetProperty::on_btnReset_clicked(bool)
{
    for (PropertyCellTypeB* cell : {m_pBrightness, m_pContrast, m_pHue, m_pSharpness, m_pSaturation}) {
        cell->restoreDefaultValue();
    }
    m_pColorEnable->restoreDefaultValue();
    m_pLowLight->restoreDefaultValue();
    m_pPowerLine->restoreDefaultValue();
    for (PropertyCellTypeB* cell : {m_pBacklight, m_pExposure, m_pGain, m_pGamma, m_pWhiteBalance, m_pIris}) {
        cell->restoreDefaultValue();
    }
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RestoreDefaults_Property"));
}

void WidgetProperty::onRestoreVideoProperty()
{
    // Goes through the button, so that a remote restore takes the same path as a user's click, the
    // analytics event included. A disabled button ignores click().
    ui->btnReset->click();
}

void WidgetProperty::applySkin()
{
    const QString skin = GlobalSettingController::singleton()->getStyleName();
    // Style changes can arrive without a change of skin; the comparison avoids setting the same
    // style sheet again. A skin name not handled below is remembered too, but leaves the current
    // background as it is.
    if (skin == m_strSkin) {
        return;
    }
    m_strSkin = skin;
    if (skin == QLatin1String("Skin00")) {
        // The selector follows the scroll area's structure: its direct child is the viewport, and
        // the viewport's child is m_pContent, whose background this colours.
        ui->scrollAreaProperty->setStyleSheet(
            QStringLiteral("QScrollArea > QWidget > QWidget { background-color: rgb(45, 45, 45); }"));
    } else if (skin == QLatin1String("Skin01")) {
        ui->scrollAreaProperty->setStyleSheet(
            QStringLiteral("QScrollArea > QWidget > QWidget { background-color: rgb(245, 245, 245); }"));
    }
}

void WidgetProperty::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        applySkin();
    } else if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Must follow retranslateUi, since the new captions have other widths than the ones fitted
        // before.
        fitTabTexts();
    }
}

void WidgetProperty::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (ui) {
        ui->functionBackgrundWidget->setFixedHeight(height());
        // The form's background is as wide as the widest side bar: in a narrower one the
        // Advanced tab and the scroll bar would lie beyond the panel's right edge.
        ui->functionBackgrundWidget->setFixedWidth(width());
        // Gives the scroll area the height that the tab row leaves: with a main page of 600 px and
        // a row of 40 px, at least 560 px.
        ui->scrollAreaProperty->setMinimumHeight(ui->mainPage->height() - ui->rtbContainer->height());
    }
}

void WidgetProperty::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
