// widgetRtxSetting: the side bar's virtual-background panel (function 400). It switches
// background removal of the selected scene child and chooses what replaces the background
// (an image file, transparency, a colour or a blur) with its removal level. Every change is
// written through SceneManager::updateSceneChildRtxBackgroundRemove; every refresh re-reads
// the selected child. Without a readable segmentation model in the bundle's model folder the
// panel shows the requirements page (what is needed and where), with a link to the model's
// package and a re-detection.
#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QWidget>

#include <functional>

#include "SceneChildInfo.h"
#include "websocketmanager.h"

namespace Ui {
class widgetRtxSetting;
}

class widgetRtxSetting : public QWidget {
    Q_OBJECT
public:
    explicit widgetRtxSetting(QWidget* parent = nullptr);
    ~widgetRtxSetting() override;

    // What a user's switch-on asks of the main window: that its resource watchdog samples at
    // once (the watchdog's check-now flag). The main window installs it; while none is
    // installed the request is logged and dropped. The same request serves every panel that
    // asks for the check (ResourceCheckRequest::install).
    using CheckNowRequest = std::function<void()>;
    static void setCheckNowRequest(CheckNowRequest request);

    // The scale conversions between the sliders (0 to 100) and the stored level (0 to 255)
    // and blur (0 to 1).
    static float sliderToLevel(int value);
    static int levelToSlider(float level);
    static float sliderToBlur(int value);
    static int blurToSlider(float blur);

    // Whether a re-detection is running (its Refresh is refused meanwhile).
    bool isDetecting() const;

signals:
    void redetectRtxFinished();

public slots:
    void onUiUpdated();
    void onColorChanged(QColor color);
    void onBackgroundRemoveEnable(bool bEnable);
    void onBackgroundRemoveEffectChanged(RTX_BACKGROUND_REMOVE_TYPE type);

private slots:
    void on_enableRtxCheckbox_toggled(bool checked);
    void on_enableRtxCheckbox_clicked(bool checked);
    void on_rtxEffectComboBox_currentIndexChanged(int index);
    void on_rtxImagePushButton_clicked();
    void on_blurSlider_valueChanged(int value);
    void on_levelValueSlider_valueChanged(int value);
    void on_blurSlider_sliderReleased();
    void on_levelValueSlider_sliderReleased();
    void on_checkBoxAutoLevel_toggled(bool checked);
    void on_restoreRtxButton_clicked();
    void on_btnStartDownload_clicked();
    void on_btnStartRefresh_clicked();
    void on_infoButton_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateFontSizeForMac();
    void fitTitle();
    void fitDownloadButtonText();
    // Reads the selected child, lets change replace one value and hands all eight values to
    // the scene manager; false (nothing stored) without a selected child.
    bool storeChange(const std::function<void(SCENE_CHILD_INFO&)>& change, SCENE_CHILD_INFO* stored = nullptr);
    void showLevelRows(bool show);
    void showSupportedPage(bool supported);
    void showModelPath();

    Ui::widgetRtxSetting* ui;
    bool m_bIsRedetect = false;
    QFutureWatcher<void> m_detection;
    QMetaObject::Connection m_redetectConnection;
};
