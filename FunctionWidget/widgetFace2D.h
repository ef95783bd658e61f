// widgetFace2D: the face effect panel of the side bar (function 300). While the AI model or
// every effect package is missing it shows the download page (server choice and "Download
// Now"); then the effect page: an on/off switch and a grid of effect tiles, two a row. A tile
// pick loads that effect for the selected child, the switch turns the effect on or off (the
// first time with the first tile's effect), and the face effect hot key toggles the switch.
// The panel follows the selected child on the scene manager's needUpdateTool. Catalogue,
// package scan and download are the shared EffectCatalogue's.
#pragma once

#include <QList>
#include <QWidget>

#include "EffectCatalogue.h"

class QButtonGroup;
class QGridLayout;
class QVBoxLayout;
class WidgetFace2dItem;

namespace Ui {
class widgetFace2D;
}

class widgetFace2D : public QWidget {
    Q_OBJECT
public:
    explicit widgetFace2D(QWidget* parent = nullptr);
    ~widgetFace2D() override;

    // Builds the tile grid from the installed packages, once per panel.
    void refreshFace2DItem();
    void updateFontSizeForMac();

    // The shared catalogue operations (EffectCatalogue), as this panel runs them.
    void checkUpdateEffectList();
    // Re-reads the installed packages and, when any was found, publishes them as the offered
    // face effects.
    void updateEffectDetialList();
    bool checkFaceDetectModelExist();
    QList<downloadItem> getNeedUpdateList();
    EffectCatalogue* catalogue() const { return m_pCatalogue; }

    const QList<WidgetFace2dItem*>& tiles() const { return m_listItems; }
    QGridLayout* tileGrid() const { return m_pGrid; }
    Ui::widgetFace2D* form() const { return ui; }
    bool isBusy() const { return m_bIsBusy; }

public Q_SLOTS:
    void onUiUpdated();
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);

private Q_SLOTS:
    void on_enableSwitch_toggled(bool checked);
    void on_btnStartDownload_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The download button keeps one line on the panel's width: its text steps down from the
    // panel's text size until it fits between the skin's padding (long translations).
    void fitDownloadButtonText();
    // Shows the effect page when the model and a package are installed, else the download page.
    void choosePage();
    // Shows the page the installed content allows: the effect page, else the download page,
    // which tells when the face landmark model is missing.
    void showPageForContent();
    // The download page's text and controls for the model's state.
    void updateDownloadPage();
    void globalKeyPressedHandler(int key, bool shift, bool alt, bool keypad);

    bool m_bIsBusy = false;
    Ui::widgetFace2D* ui;
    EffectCatalogue* m_pCatalogue;
    QWidget* m_pGridContent;
    QWidget* m_pTileHolder;
    QVBoxLayout* m_pContentLayout;
    QGridLayout* m_pGrid = nullptr;
    QList<WidgetFace2dItem*> m_listItems;
    QButtonGroup* m_pGroup;
    bool m_bUpdating = false;
    bool m_bModelMissing = false; // the face landmark model was not found at the last test
};
