// DownloadFileDialog: the modal progress window of an effect download (the face-effect
// packages and the AI model archive). It owns a downloader running on its own worker thread
// ("downloadThread"), shows the batch's progress in per cent and ends with a result code:
//    0  every file arrived          -1  the user cancelled (Cancel or the close cross)
//   -2  no network                  -3  the download server failed
//    1  empty list, the probe address answered (the dialog is not shown)
//   -2  empty list, the probe failed (the dialog is not shown)
// One dialog serves one download.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QThread>

#include "downloadFunction.h"

namespace Ui {
class DownloadFileDialog;
}

class DownloadFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit DownloadFileDialog(QWidget* parent = nullptr);
    ~DownloadFileDialog() override;

    // The address the downloader asks to test the network (the face-effect catalogue of the
    // chosen server). Starts as the global server's catalogue, empty while that server is not
    // configured; callers set the catalogue of the region they chose.
    QString effectListUrl;

    // Runs the download of `items` and returns the result code above.
    int start(QList<downloadItem> items);

    Ui::DownloadFileDialog* form() const { return ui; }

protected:

private Q_SLOTS:
    void downloadPersent(qint64 persent, qint64 remainTime);
    void checkInternetFail();
    void checkServerFail(QString errorMessage);
    void allDownloadFinished(int nErrorCode);
    void on_btnCancel_clicked();
    void on_btnQuit_clicked();

private:
    void updateFontSizeForMac();
    // Cancels the running requests and ends the modal loop with `code` (once).
    void finish(int code, bool cancel);

    Ui::DownloadFileDialog* ui;
    bool m_bFinished = false;
    downloadFunction m_downloader;
    QThread m_thread;
};
