/*
 * Binds one settings row to a hot-key action and keeps the controls, the stored values and the
 * registered key in step. init() looks the action up by type and loads its key and on/off state
 * into the controls. A user's edit arrives in a slot, which stores it through the same action;
 * afterChange() then has HotkeyFunction update the key and the panel shell refresh its hot-key
 * information. Loading the controls can raise the same signals as an edit, so m_bIsInitDone keeps
 * those slots idle until init() has finished.
 */
#include "widgetHotkeyItem.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QResizeEvent>

#include "ButtonTextFit.h"
#include "ByHotkeyTextbox.h"
#include "HotkeyActions.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "PanelShellCalls.h"
#include "WidgetFont.h"
#include "ui_widgetHotkeyItem.h"

Q_LOGGING_CATEGORY(lcHotkeyRow, "lumiscope.settings.hotkeyrow")

namespace {
constexpr int kSwitchPoints = 15;
constexpr int kSmallestSwitchPoints = 11;

// The actions a capture is compared with, in this order.
constexpr GlobalType::HotkeyType kComparedActions[] = {
    GlobalType::HOTKEY_TYPE_EPTZ_SCENE_01, GlobalType::HOTKEY_TYPE_EPTZ_SCENE_02,
    GlobalType::HOTKEY_TYPE_EPTZ_SCENE_03, GlobalType::HOTKEY_TYPE_EPTZ_SCENE_04,
    GlobalType::HOTKEY_TYPE_EPTZ_SCENE_05, GlobalType::HOTKEY_TYPE_EPTZ_SCENE_06,
    GlobalType::HOTKEY_TYPE_EPTZ,          GlobalType::HOTKEY_TYPE_KEYSTONE_CORRECTION,
    GlobalType::HOTKEY_TYPE_AUTO_FOCUS,    GlobalType::HOTKEY_TYPE_FACE2D,
    GlobalType::HOTKEY_TYPE_FILTER,        GlobalType::HOTKEY_TYPE_AI_DENOISE,
};
} // namespace

widgetHotkeyItem::widgetHotkeyItem(QWidget* parent) : QWidget(parent), ui(new Ui::widgetHotkeyItem)
{
    // setupUi() also connects the on_<object>_<signal> slots by name, so renaming a control in the
    // form or one of these slots cuts the connection without a compile error.
    ui->setupUi(this);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->cbHotkeyOnOff->setAttribute(Qt::WA_MacShowFocusRect, false);
    updateFontSizeForMac();
    ui->cbHotkeyOnOff->installEventFilter(this);
    HotkeyFunction::singleton();
}

widgetHotkeyItem::~widgetHotkeyItem()
{
    delete ui;
}

void widgetHotkeyItem::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->cbHotkeyOnOff, kSwitchPoints);
}

void widgetHotkeyItem::fitSwitchText()
{
    // Some translations are longer than the row at 15 points (German ones by some 50 px): the
    // text steps down until the switch shows it whole.
    QCheckBox* box = ui->cbHotkeyOnOff;
    // The width taken by the indicator and spacing is measured once, before the font changes,
    // because sizeHint() follows the box's current font. With a hint of 140 and a text of 110 it
    // is 30, so in a box 150 wide a font fits once its text needs 120 or less.
    const int besidesText = box->sizeHint().width() - QFontMetrics(box->font()).horizontalAdvance(box->text());
    button_text::stepDownUntil(box, kSwitchPoints, kSmallestSwitchPoints, [&](const QFont& font) {
        return besidesText + QFontMetrics(font).horizontalAdvance(box->text()) <= box->width();
    });
}

bool widgetHotkeyItem::eventFilter(QObject* watched, QEvent* event)
{
    // A text changed while the page was hidden is fitted when it shows again.
    if (watched == ui->cbHotkeyOnOff && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        fitSwitchText();
    }
    return QWidget::eventFilter(watched, event);
}

void widgetHotkeyItem::init(GlobalType::HotkeyType type)
{
    // While this is false the toggle and key slots return at once; otherwise loading the stored
    // values below could save them again as if the user had entered them.
    m_bIsInitDone = false;
    m_nHotkeyType = type;
    // init() runs again after a language change and from setAllDefault(); the unique connection
    // keeps one failure from being shown several times.
    connect(HotkeyFunction::singleton(), &HotkeyFunction::RegestryHotKeyErrorMsg, this,
            &widgetHotkeyItem::RegestryHotKeyErrorMsg, Qt::UniqueConnection);

    if (const HotkeyActions::Action* action = HotkeyActions::find(type)) {
        ui->cbHotkeyOnOff->setText(tr(action->textId));
        // A hidden box may not have its final width yet, so fitting is left to the event filter,
        // which runs it on the Show event.
        if (ui->cbHotkeyOnOff->isVisible()) {
            fitSwitchText();
        }
        ui->txtHotkey->SetCurrentKey(action->key(), action->modifiers());
        const bool allow = action->allow();
        if (action->gaName && m_bIsFirstInit) {
            if (allow == ui->cbHotkeyOnOff->isChecked()) {
                LumiscopeGa::singleton()->sendHotKeyOnOff(QString::fromLatin1(action->gaName), allow);
            }
            m_bIsFirstInit = false;
        }
        ui->cbHotkeyOnOff->setChecked(allow);
    }
    HotkeyFunction::singleton()->UpdateKey(type);
    m_bIsInitDone = true;
}

int widgetHotkeyItem::getDefaultKey() const
{
    const HotkeyActions::Action* action = HotkeyActions::find(m_nHotkeyType);
    return action ? action->defaultKey : HotkeyActions::kUnknownKey;
}

void widgetHotkeyItem::saveHotkeyOnOff(bool on)
{
    const HotkeyActions::Action* action = HotkeyActions::find(m_nHotkeyType);
    if (!action) {
        return;
    }
    action->storeAllow(on);
    if (action->gaName) {
        LumiscopeGa::singleton()->sendHotKeyOnOff(QString::fromLatin1(action->gaName), on);
    }
}

// An unknown type stores nothing. A key or modifier value of 0 is stored but not reported.
void widgetHotkeyItem::saveHotKeyValue(int key, int modifiers)
{
    const HotkeyActions::Action* action = HotkeyActions::find(m_nHotkeyType);
    if (!action) {
        return;
    }
    action->store(key, modifiers);
    if (action->gaName && key != 0 && modifiers != 0) {
        LumiscopeGa::singleton()->sendHotKeyKeyValue(QString::fromLatin1(action->gaName),
                                                     QStringLiteral("Ctrl_") + ui->txtHotkey->text());
    }
}

void widgetHotkeyItem::setAllDefault()
{
    // The defaults, Control plus the default key and switched off, go to the store first, because
    // init() fills the controls from what is stored.
    saveHotKeyValue(getDefaultKey(), HotkeyActions::kControl);
    saveHotkeyOnOff(false);
    init(m_nHotkeyType);
    HotkeyFunction::singleton()->UpdateKey(m_nHotkeyType);
}

void widgetHotkeyItem::afterChange()
{
    // UpdateKey() is given only the type, neither key nor state, so callers must store their
    // change before they come here.
    HotkeyFunction::singleton()->UpdateKey(m_nHotkeyType);
    PanelShellCalls::instance()->updateHotKeyInfo();
}

void widgetHotkeyItem::on_cbHotkeyOnOff_toggled(bool on)
{
    if (!m_bIsInitDone) {
        return;
    }
    saveHotkeyOnOff(on);
    afterChange();
}

void widgetHotkeyItem::on_txtHotkey_NeedCheckKey(ByHotkeyTextbox* box)
{
    if (!m_bIsInitDone || !box->GetCurrentKey()) {
        return;
    }
    const int key = box->GetCurrentKey()->key();
    // Control is added before the comparison because the stored modifiers include it: a capture of
    // Shift alone is compared, and saved, as Shift with Control.
    const int modifiers = int(box->GetCurrentKey()->modifiers()) | HotkeyActions::kControl;

    bool inUse = false;
    for (GlobalType::HotkeyType other : kComparedActions) {
        const HotkeyActions::Action* action = HotkeyActions::find(other);
        // The row's own action is skipped, so entering its present key again is no clash. allow()
        // is not asked, so a key held by a switched-off action still counts as taken.
        if (other != m_nHotkeyType && action && action->key() == key && action->modifiers() == modifiers) {
            inUse = true;
            break;
        }
    }
    if (inUse) {
        // The action keeps the key it had: a refused entry must not take away a working one.
        qCInfo(lcHotkeyRow) << "hot key" << Qt::hex << key << modifiers << "already in use; type"
                            << Qt::dec << int(m_nHotkeyType) << "keeps its key";
        box->ShowSameKeyError();
        return;
    }
    saveHotKeyValue(key, modifiers);
    afterChange();
}

void widgetHotkeyItem::on_btnHotkeyRestore_clicked()
{
    ui->txtHotkey->SetCurrentKey(getDefaultKey(), HotkeyActions::kControl);
    HotkeyFunction::singleton()->UpdateKey(m_nHotkeyType);
}

void widgetHotkeyItem::RegestryHotKeyErrorMsg(int type)
{
    // The signal carries the type that failed and reaches each connected row, so a row reacts only
    // to its own.
    if (type == int(m_nHotkeyType)) {
        ui->txtHotkey->ShowRegKeyFailMsg();
    }
}

void widgetHotkeyItem::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi() puts the form's text back on the check box; init() replaces it with the
        // action's text in the new language.
        init(m_nHotkeyType);
    }
}

void widgetHotkeyItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->widgetHotkey->setFixedHeight(event->size().height());
    ui->mainVerticalWidget->setFixedHeight(event->size().height());
}
