// gaWindow: the analytics consent window. OK writes "true", Cancel and the title bar's close
// button write "false" into "ga.config" in the shared application-data folder, and the program
// ends at once with status 0. The main program reads the file at its next start.
#pragma once

#include <QMainWindow>

class Ui_gaWindow;

class gaWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit gaWindow(QWidget* parent = nullptr);
    ~gaWindow() override;

    // The privacy statement's address; only its path "/software_privacy" is fixed.
    static QString privacyStatementUrl();

private Q_SLOTS:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_btnQuit_9_clicked();

private:
    // Writes the answer and ends the process; on failure logs the message and stays open.
    void writeAnswerAndQuit(const char* answer, const char* failureMessage);

    Ui_gaWindow* ui;
};
