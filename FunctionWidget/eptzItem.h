// eptzItem: one of the six presets of the auto framing panel's manual mode: the painted button
// (EptzRadioBtn) with the preset's crop of the camera's cached EPTZ snapshot, the caption
// "Scene" with the preset's number and the text of the global hot key that selects it.
// Selecting the button applies the preset to the selected child; each refresh of the picture
// also hands a PNG of the button to the web-socket control server ("getEptzImage"). The side
// bar's refreshes (one per state change, many in a burst of control requests) skip the grab and
// the PNG while nothing the button paints has changed.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QButtonGroup;
class EptzRadioBtn;

namespace Ui {
class eptzItem;
}

class eptzItem : public QWidget {
    Q_OBJECT
public:
    explicit eptzItem(QWidget* parent = nullptr);
    ~eptzItem() override;

    // Numbers the item (1 to 6) and puts its button into the page's group with that id.
    void initUi(int id, QButtonGroup* group);
    // Selects the item's button; a change applies the preset.
    void setChecked();
    // Recomputes the picture (and publishes it) and the hot-key text. With onlyWhenChanged the
    // button is repainted and published only when what it paints differs from what it last
    // published (another snapshot or crop, size or state of the button).
    void refreshSetting(bool onlyWhenChanged = false);
    // Recomputes the hot-key text.
    void updateHotkey();
    void updateFontSizeForMac();

    int id() const { return m_nId; }
    EptzRadioBtn* button() const;
    Ui::eptzItem* form() const { return ui; }

    // The crop of a snapshot iw by ih for a preset at x, y with the zoom (percent) over a
    // source w by h; false for a zoom of 0 or less, which has no crop.
    static bool computeCrop(int x, int y, int zoom, int w, int h, int iw, int ih, QRect& crop);
    // The hot-key text of a stored key and modifiers ("Ctrl + Alt + Shift + F2", "Ctrl + Num5");
    // empty for no key (0 or less, or Qt's unknown key).
    static QString hotkeyText(int key, int modifiers);

public Q_SLOTS:
    void on_rbtnEptzPreview_toggled(bool checked);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the last published PNG was painted from.
    struct Painted {
        qint64 snapshot = 0; // QImage::cacheKey of the snapshot
        QRect crop;
        QSize size;
        bool checked = false, enabled = false, hovered = false, pressed = false;
        bool operator==(const Painted& o) const
        {
            return snapshot == o.snapshot && crop == o.crop && size == o.size && checked == o.checked
                   && enabled == o.enabled && hovered == o.hovered && pressed == o.pressed;
        }
    };

    Ui::eptzItem* ui;
    QButtonGroup* m_pButtonGroup = nullptr; // the page's, not owned
    int m_nId = 1;
    Painted m_published;
    bool m_bPublished = false; // m_published holds the last publication
};
