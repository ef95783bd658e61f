/*
 * Builds two lists of hot-key rows once and then sizes the page to hold them each time it is
 * shown. The rows go into layouts of the form, which make them children of the page's widgets,
 * while the two lists only point at them for later resets. Texts come from the form, except for
 * one label that is put together in code and so has to be set again after a retranslation.
 */
#include "WidgetAboutSettingHotKeyPage.h"

#include <QEvent>
#include <QVBoxLayout>

#include "GlobalType.h"
#include "PanelShellCalls.h"
#include "ui_WidgetAboutSettingHotKeyPage.h"
#include "WidgetFont.h"
#include "widgetHotkeyItem.h"

namespace {
using widget_font::setPointSize;

// Creates the rows of a group (once) and places them in the group's layout.
void buildRows(QList<widgetHotkeyItem*>& rows, QVBoxLayout* layout, std::initializer_list<GlobalType::HotkeyType> types)
{
    // Both refresh methods run from the constructor and again at each show; this keeps the later
    // runs from adding the rows twice.
    if (!rows.isEmpty()) {
        return;
    }
    for (GlobalType::HotkeyType type : types) {
        auto* row = new widgetHotkeyItem(nullptr);
        row->init(type);
        rows.append(row);
    }
    for (widgetHotkeyItem* row : rows) {
        layout->addWidget(row);
    }
}
} // namespace

WidgetAboutSettingHotKeyPage::WidgetAboutSettingHotKeyPage(QWidget* parent)
    : QWidget(parent), ui(new Ui::WidgetAboutSettingHotKeyPage)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    refreshEptzScenesHotkeyItem();
    refreshApHotkeyItem();
}

WidgetAboutSettingHotKeyPage::~WidgetAboutSettingHotKeyPage()
{
    delete ui;
}

void WidgetAboutSettingHotKeyPage::updateFontSizeForMac()
{
    setPointSize(ui->des00, 15);
    setPointSize(ui->des02, 15);
    // The casts give the list one element type, whatever the labels' own classes are.
    for (QWidget* label : {static_cast<QWidget*>(ui->des01), static_cast<QWidget*>(ui->des03),
                           static_cast<QWidget*>(ui->des04), static_cast<QWidget*>(ui->des05)}) {
        setPointSize(label, 13);
    }
}

void WidgetAboutSettingHotKeyPage::refreshEptzScenesHotkeyItem()
{
    using namespace GlobalType;
    buildRows(m_listEptzSceneItem, ui->eptzSceneHotkeyWidgetLayout,
              {HOTKEY_TYPE_EPTZ_SCENE_01, HOTKEY_TYPE_EPTZ_SCENE_02, HOTKEY_TYPE_EPTZ_SCENE_03,
               HOTKEY_TYPE_EPTZ_SCENE_04, HOTKEY_TYPE_EPTZ_SCENE_05, HOTKEY_TYPE_EPTZ_SCENE_06});
}

void WidgetAboutSettingHotKeyPage::refreshApHotkeyItem()
{
    using namespace GlobalType;
    buildRows(m_listApItem, ui->apHotkeyWidgetLayout,
              {HOTKEY_TYPE_AI_DENOISE, HOTKEY_TYPE_FILTER, HOTKEY_TYPE_FACE2D, HOTKEY_TYPE_EPTZ,
               HOTKEY_TYPE_KEYSTONE_CORRECTION, HOTKEY_TYPE_AUTO_FOCUS});
}

void WidgetAboutSettingHotKeyPage::updateSetupText()
{
    ui->des01->setText(tr("LAB_LUMISCOPE_HOTKEY_WARNING_TEXT") + QStringLiteral("\n") + tr("LAB_HOT_KEY_SETUP"));
}

void WidgetAboutSettingHotKeyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshEptzScenesHotkeyItem();
    refreshApHotkeyItem();
    // The dialog's scroll area then scrolls over the whole list. The rows take their full
    // height only once the page is tall enough for them, so lay the page out at its natural
    // height first.
    setFixedHeight(qMax(height(), layout()->sizeHint().height()));
    // Layouts normally run later, from the event loop; activating the outer one and then the inner
    // one makes the positions read below current.
    layout()->activate();
    ui->mainVerticalWidget->layout()->activate();
    // A last group at y 400 and 300 high gives a page of 720.
    setFixedHeight(ui->apHotkeyWidget->y() + ui->apHotkeyWidget->height() + 20);
    layout()->activate();
    updateSetupText();
}

void WidgetAboutSettingHotKeyPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi comes first, as it may write the form's own text into des01.
        updateSetupText();
    }
}

void WidgetAboutSettingHotKeyPage::setAllHotKeyRestoreDefault()
{
    for (widgetHotkeyItem* row : m_listEptzSceneItem) {
        row->setAllDefault();
    }
    for (widgetHotkeyItem* row : m_listApItem) {
        row->setAllDefault();
    }
    // Called once, after both groups have their defaults.
    PanelShellCalls::instance()->updateHotKeyInfo();
}
