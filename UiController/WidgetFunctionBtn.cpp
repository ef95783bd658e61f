/*
 * Ties a function type to its look, its name and its panel, and turns clicks into requests to open
 * that panel. A static table supplies the style class and name; the constructor runs Init, which
 * reads the table and gets the panel, and then wires up the description row's carrier,
 * m_desButton. Clicks on the button and on the row both end in on_Checked. Hover runs both ways:
 * the row swaps the button's two faces, and the event filter passes the button's hover on to the
 * carrier.
 */
#include "WidgetFunctionBtn.h"

#include <QCoreApplication>
#include <QEvent>

#include "FunctionPanelFactory.h"
#include "ui_WidgetFunctionBtn.h"

namespace {
// nameId is a translation key, not display text. QT_TRANSLATE_NOOP only marks it for the
// translation tools; getDesText does the translating. An empty nameId means the function has no
// name to show.
struct FunctionLook {
    int type;
    const char* styleClass;
    const char* nameId;
};

// Style class and name of every function; the names are the side bar's tool tips and the
// rows of the description page.
const FunctionLook kLooks[] = {
    {WidgetFunctionBtn::FUNC_BTN_DESCRIPTION, "iconDescription", ""},
    {WidgetFunctionBtn::FUNC_BTN_PIP_COMPOSING, "iconComposing", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_LAYOUT")},
    {WidgetFunctionBtn::FUNC_BTN_VIDEO_PROPERTY, "iconProperty", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_VIDEO_ADJUST")},
    {WidgetFunctionBtn::FUNC_BTN_FILTER_EFFECT, "iconFilterEffect", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_FILTER")},
    {WidgetFunctionBtn::FUNC_BTN_FACE_2D, "iconFace2D", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_EFFECT")},
    {WidgetFunctionBtn::FUNC_BTN_KEYSTONE, "iconKeystone", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_KEYSTONE")},
    {WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2, "iconKeystone", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_KEYSTONE")},
    {WidgetFunctionBtn::FUNC_BTN_AUTO_FOCUS, "iconFocus", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_FOCUS")},
    {WidgetFunctionBtn::FUNC_BTN_EPTZ, "iconEptz", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_EPTZ")},
    {WidgetFunctionBtn::FUNC_BTN_VIDEO_NOISE_REDUCTION, "iconVideoNoiseReduction", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_NOISE_REDUCTION")},
    {WidgetFunctionBtn::FUNC_BTN_USER_PROFILE, "iconUserProfile", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_PROFILE")},
    {WidgetFunctionBtn::FUNC_BTN_USER_LOGIN, "iconUserAcount", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_MEMBERSHIP")},
    {WidgetFunctionBtn::FUNC_BTN_SETTING, "iconSetting", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_SETING")},
    {WidgetFunctionBtn::FUNC_BTN_BACKGROUND_REMOVE, "iconBackgroundRemove", QT_TRANSLATE_NOOP("WidgetFunctionBtn", "LAB_TAB_RTX")},
};

// Gives null for a type without a row; styleClassOf and nameIdOf turn that into empty strings, so
// their callers need no null check.
const FunctionLook* lookOf(int type)
{
    for (const FunctionLook& look : kLooks) {
        if (look.type == type) {
            return &look;
        }
    }
    return nullptr;
}
} // namespace

QString WidgetFunctionBtn::styleClassOf(int type)
{
    const FunctionLook* look = lookOf(type);
    return look ? QString::fromLatin1(look->styleClass) : QString();
}

const char* WidgetFunctionBtn::nameIdOf(int type)
{
    const FunctionLook* look = lookOf(type);
    return look ? look->nameId : "";
}

WidgetFunctionBtn::WidgetFunctionBtn(FuncBtnType type, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetFunctionBtn)
{
    ui->setupUi(this);
    Init(type);
    setToolTip(getDesText());
    connect(&m_desButton, &DesButton::mousePress, this, &WidgetFunctionBtn::onDesBtnClicked);
    connect(&m_desButton, &DesButton::passEnterEventSignal, this, &WidgetFunctionBtn::enterEventRightToLeft);
    connect(&m_desButton, &DesButton::passLeaveEventSignal, this, &WidgetFunctionBtn::leaveEventRightToLeft);
    ui->functionBtn->installEventFilter(this);
    ui->functionBtn_oppsite->installEventFilter(this);
    ui->functionBtn_oppsite->hide();
    // Mouse events pass through the hover face to whatever lies beneath it, so the face is only a
    // picture.
    ui->functionBtn_oppsite->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

WidgetFunctionBtn::~WidgetFunctionBtn()
{
    delete ui;
}

void WidgetFunctionBtn::Init(FuncBtnType type)
{
    m_nType = type;
    // The settings function has no panel: the side bar runs its dialog.
    if (!m_pPanel && type != FUNC_BTN_SETTING) {
        // Made only while there is no panel, so a later Init with another type changes the look
        // but keeps the first panel.
        m_pPanel = FunctionPanelFactory::createPanel(type);
    }
    m_strStyleClass = styleClassOf(type);
    ui->functionBtn->setProperty("cssClass", m_strStyleClass);
    ui->functionBtn_oppsite->setProperty("cssClass", m_strStyleClass + QStringLiteral("Hover"));
    // The panel is known here only as a QWidget, so the signal is looked up by its text signature.
    // A panel without setExpand(bool) is left unconnected instead of causing a failed connect.
    if (type == FUNC_BTN_USER_LOGIN && m_pPanel && m_pPanel->metaObject()->indexOfSignal("setExpand(bool)") >= 0) {
        connect(m_pPanel, SIGNAL(setExpand(bool)), this, SLOT(setExpand(bool)));
    }
}

QString WidgetFunctionBtn::getDesText() const
{
    const char* id = nameIdOf(m_nType);
    // Translated on every call, so the text follows the current language. nameIdOf never returns
    // null, which makes reading the first character valid.
    return *id ? QCoreApplication::translate("WidgetFunctionBtn", id) : QString();
}

// Connected by its name through setupUi, so renaming the slot or the button silently cuts the
// link. The clicked state is ignored: a click asks to open even if it has just unchecked the
// button.
void WidgetFunctionBtn::on_functionBtn_clicked(bool)
{
    emit on_Checked(true);
}

void WidgetFunctionBtn::onDesBtnClicked()
{
    // A function whose panel is not there yet is shown disabled and does not open.
    if (!isEnabled()) {
        return;
    }
    emit on_Checked(true);
}

void WidgetFunctionBtn::forceToCheck(bool checked)
{
    ui->functionBtn->setChecked(checked);
    emit on_Checked(true);
}

// Changes the checked state without emitting on_Checked: setChecked does not raise clicked, so no
// panel is asked to open.
void WidgetFunctionBtn::setCheckState(bool checked)
{
    ui->functionBtn->setChecked(checked);
}

bool WidgetFunctionBtn::isChecked() const
{
    return ui->functionBtn->isChecked();
}

void WidgetFunctionBtn::setExpand(bool expand)
{
    // The one place in this class from which on_Checked(false) can go out; the click paths send
    // true.
    emit on_Checked(expand);
}

void WidgetFunctionBtn::updateUi()
{
    if (m_nType == FUNC_BTN_EPTZ && m_pPanel) {
        // Called by name because the panel's class is unknown here. The method must stay a slot or
        // invokable under this exact name; otherwise the call fails at run time, not when
        // compiling.
        QMetaObject::invokeMethod(m_pPanel, "initPropertySetting");
    }
}

void WidgetFunctionBtn::updateHotKeyInfo()
{
    if (m_nType == FUNC_BTN_EPTZ && m_pPanel) {
        QMetaObject::invokeMethod(m_pPanel, "updateHotKeyInfo");
    }
}

void WidgetFunctionBtn::enterEventRightToLeft(QEvent*)
{
    ui->functionBtn->hide();
    ui->functionBtn_oppsite->show();
}

void WidgetFunctionBtn::leaveEventRightToLeft(QEvent*)
{
    ui->functionBtn_oppsite->hide();
    ui->functionBtn->show();
}

bool WidgetFunctionBtn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->functionBtn || watched == ui->functionBtn_oppsite) {
        if (event->type() == QEvent::HoverEnter) {
            emit m_desButton.showEnterEventLeftToRight();
        } else if (event->type() == QEvent::HoverLeave) {
            emit m_desButton.showLeaveEventLeftToRight();
        }
    }
    // The hover events are only observed and not consumed, so the buttons still draw their own
    // hover state.
    return QWidget::eventFilter(watched, event);
}

void WidgetFunctionBtn::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The tool tip comes from getDesText, so it is set again after retranslateUi has refreshed
        // the form's own texts.
        setToolTip(getDesText());
    } else if (event->type() == QEvent::EnabledChange) {
        // The carrier follows the button, so a disabled function's row relays nothing.
        m_desButton.setEnabled(isEnabled());
    }
}
