// uninstallWindow: confirms the uninstallation and runs the removal program, by default the
// bundle's "Resources/deleteFile" (on Linux the setting "UninstallProgram" of "config.ini" may
// name another). The program ends with status 0 once a removal run has finished; a run that
// does not finish within the wait leaves the window open, and OK is refused while it runs.
#pragma once

#include <QMainWindow>
#include <QProcess>

class Ui_uninstallWindow;

class uninstallWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit uninstallWindow(QWidget* parent = nullptr);
    ~uninstallWindow() override;

    // The removal program: the setting, or appDir + "/../Resources/deleteFile".
    static QString removalProgram();

    // How long OK waits for the removal program (120000 ms unless changed).
    void setRemovalTimeout(int msecs) { m_removalTimeoutMs = msecs; }

private Q_SLOTS:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    Ui_uninstallWindow* ui;
    QProcess* m_process = nullptr; // the last removal run; kept while it may still run
    int m_removalTimeoutMs = 120000;
};
