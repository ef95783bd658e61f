// ElfDialog: the two-step first-use wizard the main window runs while no profile exists yet.
// Step 1 asks what the application will be used for, step 2 for a picture-in-picture layout
// and a camera in each slot of it. The wizard stores nothing itself: the main window reads
// getMode and getPipSetting once exec() returned 0 (Done and Escape both end with 0).
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "Manager/DeviceManager.h"

class QButtonGroup;
class QComboBox;

namespace Ui {
class ElfDialog;
}

// What the wizard asks of the device manager: the accepted cameras and each one's family
// (its vid_xxxx&pid_yyyy text). The program's implementation forwards to DeviceManager; tests
// install a list of their own with setInstance.
class ElfDeviceSource {
public:
    virtual ~ElfDeviceSource() = default;
    // The program's implementation, or the one a test installed (null restores the program's).
    static ElfDeviceSource* instance();
    static void setInstance(ElfDeviceSource* source);

    virtual QList<DEVICE_INFO> getDeviceList();
    virtual QString getDevicePnPid(const QString& deviceId);
};

class ElfDialog : public QDialog {
    Q_OBJECT
public:
    // The USB product ids of the maker's two preferred camera models: four hexadecimal digits
    // each under these keys of group "Global" in "config.ini". Empty (the default) or anything
    // else than four hexadecimal digits preselects nothing.
    static constexpr const char* kPreferredModelKey1 = "ElfPreferredCameraPid1";
    static constexpr const char* kPreferredModelKey2 = "ElfPreferredCameraPid2";
    // Automated runs (tests, the private X server of scripts/run.sh) set this environment
    // variable to a non-empty value other than "0": nobody is there to answer the wizard, so
    // the main window does not show it and the default preferences apply.
    static constexpr const char* kSkipVariable = "LUMISCOPE_SKIP_FIRST_USE_WIZARD";
    static bool skippedForAutomatedRun();

    // The profile a use of step 1 stands for, stored as its translation key:
    // 0 live stream, 1 video call, 2 conference call, 3 cast to computer; others count as 0.
    static QString profileKeyForMode(int mode);

    explicit ElfDialog(QWidget* parent = nullptr);
    ~ElfDialog() override;

    // 0 live stream, 1 video call, 2 conference call, 3 cast to computer, by the checked use.
    int getMode();
    // Appends one entry per slot of the chosen layout to out (which is not cleared): the device
    // path of the camera chosen in the slot, or "DEFAULT_DEVICE_ID_<n>" for a slot left at
    // "None"; returns the layout index (0 to 3).
    int getPipSetting(QStringList& out);
    // Reloads the device list and the eight pickers, preselecting the preferred models.
    void refreshDeviceList();

    Ui::ElfDialog* form() const { return ui; }
    QList<DEVICE_INFO> shownDevices() const { return m_listDevice; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_btnRed_clicked();
    void on_btnRed_3_clicked();
    void on_btnRefresh_clicked();
    void on_btnRestoreDefault_clicked();
    void on_dialogTabWidget_currentChanged(int index);
    void pgOneActivated(int index);
    void pgTwoActivated(int index);
    void pgThreeActivated(int index);

private:
    void updateFontSizeForMac();
    void fitUseCaptions();
    void updateStepCaption();
    // Keeps one camera per layout: a picker that takes a camera another picker of its layout
    // shows hands that picker its own previous choice.
    void keepOneDevicePerLayout(QComboBox* picker, int index);
    int* previousIndexOf(QComboBox* picker);
    QList<QComboBox*> partnersOf(QComboBox* picker) const;
    QList<QComboBox*> allPickers() const;
    static QString preferredModelMarker(const char* key);

    Ui::ElfDialog* ui;
    QList<DEVICE_INFO> m_listDevice;
    int m_nPrevious100 = 0;
    int m_nPrevious101 = 0;
    int m_nPrevious200 = 0;
    int m_nPrevious201 = 0;
    int m_nPrevious300 = 0;
    int m_nPrevious301 = 0;
    int m_nPrevious302 = 0;
    QButtonGroup* m_pLayoutGroup = nullptr; // child of the dialog
};
