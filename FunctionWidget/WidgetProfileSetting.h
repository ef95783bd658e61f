// WidgetProfileSetting: the side bar's profiles panel (function 10100). It lists the profiles
// of the stored ProfileList (the live-stream and conference-call profiles first, then the
// user's own), switches the current profile when another row is picked, adds new profiles and
// copies or deletes user profiles for its rows. The switch runs in the scene manager's thread;
// the list stays disabled until 500 ms after it ended. The panel follows
// SceneManager::needUpdateTool to keep the current profile's row selected.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class DeferredSwitchGate;
class QListWidget;
class QListWidgetItem;
class WidgetProfileItem;

namespace Ui {
class WidgetProfileSetting;
}

class WidgetProfileSetting : public QWidget {
    Q_OBJECT
public:
    explicit WidgetProfileSetting(QWidget* parent = nullptr);
    ~WidgetProfileSetting() override;

    void Init();
    // Loads the stored current profile and restarts the re-enable delay (the list is not disabled).
    void loadCurrentProfile();
    void enableProfileListWidget();
    void updateFontSizeForMac();

    QListWidget* listWidget() const;
    WidgetProfileItem* rowAt(int row) const;
    DeferredSwitchGate* gate() const { return m_pGate; }

    // A name made unique against keys: a taken name gets "(0)", or its trailing "(n)" becomes
    // "(n+1)", until no key equals it.
    static QString uniqueName(QString name, const QStringList& keys);

public slots:
    void onUiUpdated();
    void onProfileListWidgetCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onProfileChanged(QString key);
    void on_addProfileButton_clicked();
    void onCopyProfile(QString source, QString destination);
    void onRemoveProfile(QString key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    WidgetProfileItem* appendRow(int type, const QString& caption);
    // Adds a user profile's row under `wanted` (made unique among the rows) and lists it in the
    // settings; its name, or empty (logged under `operation`) when `wanted` cannot name one.
    QString addUserProfile(const QString& wanted, const char* operation);
    QStringList rowKeys() const;
    int rowOfKey(const QString& key) const;
    // Connects the control server's profileChange once the server exists.
    void connectRemoteControl();

    Ui::WidgetProfileSetting* ui;
    int m_nEnableDelayMs = 500;
    bool m_bIsSyncingSelection = false;
    bool m_bRemoteConnected = false;
    DeferredSwitchGate* m_pGate = nullptr;
};
