// WidgetProperty: the side bar's video property panel (function 100). A title bar with
// "Restore Defaults", two tabs ("Basic", "Advanced") and a scroll area holding the chosen
// tab's column of camera property cells. The cells do the camera and settings work; the panel
// places them, links exposure to gain, resets them all at once and follows skin and language.
#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "CamPropertyType.h"

namespace Ui {
class WidgetProperty;
}
class PropertyCellTypeB;
class PropertyCellTypeC;
class PropertyCellTypeD;

class WidgetProperty : public QWidget {
    Q_OBJECT
public:
    explicit WidgetProperty(QWidget* parent = nullptr);
    ~WidgetProperty() override;

    void InitPropertySetting();
    void InitNormalSetting();
    void InitAdvanceSetting();
    void updateFontSizeForMac();

    // The pages and their cells, top to bottom, for the side bar's tests and pictures.
    QWidget* basicPage() const { return m_pNormalPage; }
    QWidget* advancedPage() const { return m_pAdvancePage; }
    QList<QWidget*> basicCells() const;
    QList<QWidget*> advancedCells() const;

public Q_SLOTS:
    void on_rtbNormal_toggled(bool checked);
    void on_rtbAdvance_toggled(bool checked);
    void on_btnReset_clicked(bool checked = false);
    void onRestoreVideoProperty();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applySkin();
    void fitTabTexts();

    Ui::WidgetProperty* ui = nullptr;
    QWidget* m_pContent;
    QVBoxLayout m_contentLayout;
    QWidget* m_pNormalPage;
    QVBoxLayout* m_pNormalLayout = nullptr;
    PropertyCellTypeB* m_pBrightness;
    PropertyCellTypeB* m_pContrast;
    PropertyCellTypeB* m_pHue;
    PropertyCellTypeB* m_pSharpness;
    PropertyCellTypeB* m_pSaturation;
    QWidget* m_pAdvancePage;
    QVBoxLayout* m_pAdvanceLayout = nullptr;
    PropertyCellTypeB* m_pBacklight;
    PropertyCellTypeB* m_pExposure;
    PropertyCellTypeB* m_pGain;
    PropertyCellTypeB* m_pGamma;
    PropertyCellTypeB* m_pWhiteBalance;
    PropertyCellTypeB* m_pIris;
    PropertyCellTypeD* m_pPowerLine;
    PropertyCellTypeC* m_pLowLight;
    PropertyCellTypeC* m_pColorEnable;
    QString m_strSkin;
};
