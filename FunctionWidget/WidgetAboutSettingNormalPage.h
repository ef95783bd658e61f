// WidgetAboutSettingNormalPage: the "General" tab of the settings dialog: interface language,
// output (video sharing) size, screenshot folder, skin, display technology (built but hidden),
// microphone AI noise reduction, software and camera firmware versions, analytics consent with
// the privacy statement, and the legal notice. Every choice applies and is stored at once.
//
// The side bar builds the dialog, and so this page, at start-up: the constructor applies the
// stored output size, language and noise reduction, and the page toggles noise reduction on
// its global hot key while the dialog is closed too.
#pragma once

#include <QList>
#include <QTranslator>
#include <QWidget>

class QFileDialog;
class QLabel;

namespace Ui {
class WidgetAboutSettingNormalPage;
}

class WidgetAboutSettingNormalPage : public QWidget {
    Q_OBJECT
public:
    explicit WidgetAboutSettingNormalPage(QWidget* parent = nullptr);
    ~WidgetAboutSettingNormalPage() override;

    void updateGaSelected();
    void updateFwVersion();
    void initLanguage();
    void initUi();
    void updateFontSizeForMac();

    // The locale of a language entry ("en_US" for an index outside the list).
    static QString localeOfIndex(int index);
    // The address of the privacy statement (HTTPS; the host comes from the settings).
    static QUrl privacyUrl();

    Ui::WidgetAboutSettingNormalPage* form() const { return ui; }
    const QTranslator& translator() const { return m_translator; }
    QFileDialog* fileDialog() const { return m_pFileDialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    void onSkinChangeToggled(bool checked);
    void on_btnChangePath_clicked();
    void on_cbbOutputResolution_currentIndexChanged(int index);
    void on_aiNoiceCancellationSwitch_toggled(bool on);
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
    void onCbbLanguageCurrentIndexChanged(int index);
    void on_btnPrivacy_clicked();
    void on_cbAllowGa_toggled(bool on);
    void onDisplayTechTypeChangeToggled(bool checked);
    void onGraphRun();
    void onNoiseReductionChange(bool on);

private:
    void fitConsentText();
    // The Change button as wide as its caption.
    void fitChangePathButton();
    void updateSwVersion();
    QList<QLabel*> sectionTitles() const;

    Ui::WidgetAboutSettingNormalPage* ui;
    QTranslator m_translator;
    QFileDialog* m_pFileDialog = nullptr;
};
