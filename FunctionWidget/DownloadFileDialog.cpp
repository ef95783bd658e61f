/*
 * Runs a batch download on a worker thread while a modal progress dialog holds the caller. start()
 * hands the list over, moves the downloader to the worker and enters the modal loop; the
 * downloader's signals come back to the slots here, which map them to a result code. Those endings
 * and the two buttons meet in finish(), where the first one wins. The destructor brings the
 * downloader back before it stops the worker.
 */
#include "DownloadFileDialog.h"

#include "TitleBarDrag.h"

#include <QLoggingCategory>

#include "EffectCatalogue.h"
#include "WidgetFont.h"
#include "ui_DownloadFileDialog.h"

Q_LOGGING_CATEGORY(lcDownloadDialog, "lumiscope.effects.download")

DownloadFileDialog::DownloadFileDialog(QWidget* parent) : QDialog(parent), ui(new Ui::DownloadFileDialog)
{
    const QString base = EffectCatalogue::serverBaseUrl(QStringLiteral("World"));
    effectListUrl = base.isEmpty() ? QString() : base + QStringLiteral("/interaction/face/facelist.json");
    m_thread.setObjectName(QStringLiteral("downloadThread"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    updateFontSizeForMac();
    TitleBarDrag::attach(this, ui->diaglogTopWidget);
    connect(&m_downloader, &downloadFunction::downloadPersent, this, &DownloadFileDialog::downloadPersent);
    connect(&m_downloader, &downloadFunction::checkInternetFail, this, &DownloadFileDialog::checkInternetFail);
    connect(&m_downloader, &downloadFunction::checkServerFail, this, &DownloadFileDialog::checkServerFail);
    connect(&m_downloader, &downloadFunction::allDownloadFinished, this, &DownloadFileDialog::allDownloadFinished);
}

DownloadFileDialog::~DownloadFileDialog()
{
    // Nothing the downloader emits while it is being cancelled may reach this half-destroyed
    // dialog.
    disconnect(&m_downloader, nullptr, this, nullptr);
    if (m_thread.isRunning()) {
        // The downloader's requests and timers belong to the worker thread: they are stopped
        // there, and the downloader comes back to this thread before the worker ends, so it
        // is destroyed on the thread that owns it.
        m_downloader.cancelDownload();
        // The blocking call returns once the worker has run the move. An object can only be pushed
        // away from the thread it lives in, so the move has to run there, and the worker's event
        // loop must still be alive: quit() comes after it.
        QMetaObject::invokeMethod(
            &m_downloader, [this, home = thread()] { m_downloader.moveToThread(home); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    delete ui;
}

void DownloadFileDialog::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->title, font(), 14);
    widget_font::setPointSize({ui->title_2, ui->btnCancel}, font(), 15);
}

int DownloadFileDialog::start(QList<downloadItem> items)
{
    ui->progressBar->setValue(0);
    m_bFinished = false;
    m_downloader.setDownloadList(items);
    // The address is copied here, so a caller has to set effectListUrl before start().
    m_downloader.m_strListUrl = effectListUrl;
    if (items.isEmpty()) {
        const bool reachable = m_downloader.checkInternet();
        qCInfo(lcDownloadDialog) << "nothing to download; probe" << effectListUrl << (reachable ? "answered" : "failed");
        return reachable ? 1 : -2;
    }
    if (!m_thread.isRunning()) {
        m_downloader.moveToThread(&m_thread);
        m_thread.start(QThread::InheritPriority);
    }
    // Runs on the worker thread (the downloader waits for its own thread), so the requests
    // and timers it starts live there.
    m_downloader.startDownload();
    // Signals emitted on the worker thread are queued to this one, so even an early failure is
    // handled inside this loop; the value returned is the code given to done().
    return exec();
}

void DownloadFileDialog::finish(int code, bool cancel)
{
    // A signal already queued when the user cancels still arrives. After Cancel has ended the
    // dialog with -1, a late server failure would otherwise call done(-3) as well.
    if (m_bFinished) {
        return;
    }
    m_bFinished = true;
    if (cancel) {
        m_downloader.cancelDownload();
    }
    done(code);
}

void DownloadFileDialog::downloadPersent(qint64 persent, qint64 remainTime)
{
    Q_UNUSED(remainTime)
    ui->progressBar->setValue(int(qBound<qint64>(0, persent, 100)));
}

void DownloadFileDialog::checkInternetFail()
{
    qCInfo(lcDownloadDialog) << "download ends: no network";
    finish(-2, true);
}

void DownloadFileDialog::checkServerFail(QString errorMessage)
{
    qCInfo(lcDownloadDialog) << "download ends: server failure" << errorMessage;
    finish(-3, true);
}

void DownloadFileDialog::allDownloadFinished(int nErrorCode)
{
    // The downloader's codes are not the dialog's: its -2 ends as -3 (server) and its -1 as -2
    // (network). Other codes count as success and give 0, with nothing left to cancel.
    if (nErrorCode == -2) {
        checkServerFail(QStringLiteral("some error occur"));
    } else if (nErrorCode == -1) {
        checkInternetFail();
    } else {
        finish(0, false);
    }
}

void DownloadFileDialog::on_btnCancel_clicked()
{
    finish(-1, true);
}

void DownloadFileDialog::on_btnQuit_clicked()
{
    finish(-1, true);
}

