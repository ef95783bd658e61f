/*
 * Paints one numbered preset as a button and applies it when that button becomes checked. The
 * number from initUi selects both the preset and the hot key, so it must be set before a refresh
 * unless the default of 1 is meant. refreshSetting reads the selected child's snapshot and preset,
 * has computeCrop place the crop, hands both to the button and publishes a PNG of the result.
 * m_published and m_bPublished remember what that PNG was painted from, which lets a later refresh
 * stop early; a style or palette change discards that memory.
 */
#include "eptzItem.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QEvent>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QPixmap>

#include "EptzRadioBtn.h"
#include "GlobalType.h"
#include "HotkeyActions.h"
#include "PanelSceneCalls.h"
#include "WidgetFont.h"
#include "ui_eptzItem.h"

Q_LOGGING_CATEGORY(lcEptzItem, "lumiscope.panels.eptz.item")

namespace {
constexpr int kTextPointSize = 13;
constexpr int kPresetCount = 6;
constexpr int kShiftModifier = 0x02000000;
constexpr int kAltModifier = 0x08000000;
constexpr int kKeypadModifier = 0x20000000;
constexpr int kUnknownKey = 0x01FFFFFF;
} // namespace

eptzItem::eptzItem(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::eptzItem)
{
    ui->setupUi(this);
    updateFontSizeForMac();
}

eptzItem::~eptzItem()
{
    delete ui;
}

EptzRadioBtn* eptzItem::button() const
{
    return ui->rbtnEptzPreview;
}

void eptzItem::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->label, ui->txtId, ui->hotKeyLabel}, kTextPointSize);
}

void eptzItem::initUi(int id, QButtonGroup* group)
{
    m_nId = id;
    m_pButtonGroup = group;
    if (group) {
        group->addButton(ui->rbtnEptzPreview, id);
    }
    ui->txtId->setText(QString::number(id));
}

void eptzItem::setChecked()
{
    ui->rbtnEptzPreview->setChecked(true);
}

// The signal also fires for a button that loses its check mark, so that item leaves at once and
// the newly checked one does the work.
void eptzItem::on_rbtnEptzPreview_toggled(bool checked)
{
    if (!checked) {
        return;
    }
    SCENE_CHILD_INFO child;
    if (!PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        return;
    }
    // Whatever the child's on-state and mode: the scene manager keeps the preset as selected.
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, child.nEptzOrginalZoomSize,
                     child.bEptzOn, child.nEptzMode, m_nId, true);
    calls->sendGaEptzPreset(child.strChildId, m_nId);
}

// Zooming about the centre moves the corner by half of the added size, and dividing by the zoom
// brings it back into snapshot pixels. With x and y 0, zoom 150 and source and snapshot both 1920
// by 1080, left is -480 and top is -270, which gives a crop at 320, 180 of 1280 by 720. On false,
// crop is left untouched.
bool eptzItem::computeCrop(int x, int y, int zoom, int w, int h, int iw, int ih, QRect& crop)
{
    if (zoom <= 0) {
        return false;
    }
    // The preset's top-left corner in source pixels at zoom 100, then scaled into the snapshot.
    const int left = static_cast<int>(x - w * (zoom - 100) * 0.5 / 100);
    const int top = static_cast<int>(y - h * (zoom - 100) * 0.5 / 100);
    crop = QRect((left * -100) / zoom, (top * -100) / zoom, (iw * 100) / zoom, (ih * 100) / zoom);
    return true;
}

void eptzItem::refreshSetting(bool onlyWhenChanged)
{
    SCENE_CHILD_INFO child;
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    if (!calls->getCurrentChildInfo(child)) {
        updateHotkey();
        return;
    }
    EptzItem item = ui->rbtnEptzPreview->getEptzItem();
    item.imgSnapshot = calls->getEptzSnapshotImage(child.strChildId);
    // Without a snapshot both sizes are 0, so the crop has no width or height but the refresh
    // still goes on.
    const int iw = item.imgSnapshot.isNull() ? 0 : item.imgSnapshot.width();
    const int ih = item.imgSnapshot.isNull() ? 0 : item.imgSnapshot.height();

    PanelSceneCalls::Preset preset;
    if (!calls->getEptzPreset(child.strChildId, calls->getCurrentSceneIndex(), m_nId, preset)) {
        qCDebug(lcEptzItem) << "preset" << m_nId << "of" << child.strChildId << "cannot be read";
        return;
    }
    QRect crop;
    if (!computeCrop(preset.x, preset.y, preset.zoom, preset.width, preset.height, iw, ih, crop)) {
        // A stored zoom of 0 or less has no crop: the item keeps its previous picture.
        qCWarning(lcEptzItem) << "preset" << m_nId << "of" << child.strChildId << "has the zoom" << preset.zoom
                              << ": picture kept";
        updateHotkey();
        return;
    }
    EptzRadioBtn* button = ui->rbtnEptzPreview;
    // QImage::cacheKey changes with the image's content, so two snapshots are compared without
    // reading their pixels.
    const Painted painted{item.imgSnapshot.cacheKey(), crop, button->size(), button->isChecked(), button->isEnabled(),
                          button->isHovered(), button->isPressed()};
    if (onlyWhenChanged && m_bPublished && painted == m_published) {
        updateHotkey();
        return;
    }
    item.rectCrop = crop;
    ui->rbtnEptzPreview->setEptzInfo(item);
    ui->rbtnEptzPreview->setNoImage(false);
    ui->rbtnEptzPreview->update();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // grab paints the button at once, while update only schedules a repaint, so the new crop has
    // to be set before this call.
    ui->rbtnEptzPreview->grab().save(&buffer, "png");
    calls->publishEptzImage(m_nId, png);
    m_published = painted;
    m_bPublished = true;

    updateHotkey();
}

// Digit keys have their character code as key value, so key 0x35 with the keypad bit gives "Num5"
// and the result "Ctrl + Num5". The empty result tells updateHotkey to show the "none" text.
QString eptzItem::hotkeyText(int key, int modifiers)
{
    if (key <= 0 || key == kUnknownKey) {
        return QString();
    }
    QString keyText = QKeySequence(key).toString(QKeySequence::PortableText);
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && (modifiers & kKeypadModifier)) {
        keyText = QStringLiteral("Num") + QChar(key);
    }
    // Every hot key of the panel needs Control, so it is always written.
    QString text = QStringLiteral("Ctrl + ");
    if (modifiers & kAltModifier) {
        text += QStringLiteral("Alt + ");
    }
    if (modifiers & kShiftModifier) {
        text += QStringLiteral("Shift + ");
    }
    return text + keyText;
}

void eptzItem::updateHotkey()
{
    if (m_nId < 1 || m_nId > kPresetCount) {
        return;
    }
    // The lookup counts up from the first preset's type, so number 3 asks for that type plus 2.
    // The six types must therefore stay consecutive and in preset order.
    const HotkeyActions::Action* action =
        HotkeyActions::find(int(GlobalType::HOTKEY_TYPE_EPTZ_SCENE_01) + m_nId - 1);
    if (!action) {
        return;
    }
    const QString text = hotkeyText(action->key(), action->modifiers());
    if (text.isEmpty()) {
        ui->hotKeyLabel->setText(tr("LAB_NONE"));
        ui->hotKeyLabel->setEnabled(false);
        return;
    }
    ui->hotKeyLabel->setText(text);
    ui->hotKeyLabel->setEnabled(action->allow());
}

void eptzItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshSetting();
}

void eptzItem::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        m_bPublished = false; // another skin paints the button differently
    }
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
        // retranslateUi puts the form's own texts back, so the number and the hot-key text have to
        // be written again after it.
        ui->txtId->setText(QString::number(m_nId));
        updateHotkey();
    }
}
