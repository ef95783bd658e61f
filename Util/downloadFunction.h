// downloadFunction: fetches a batch of files (the AI model archive, face-effect packs) all at
// once, reports the batch's progress (percentage - 1, so -1 to 99, and the remaining seconds),
// watches for a stalled connection, saves each file into its item's folder, unpacks zip
// archives (UnzipController) and reports the end of the batch or the kind of failure.
//
//   owner (GUI thread)                      "downloadThread"
//   setDownloadList / startDownload  --->   replies: readyRead -> "<name>.part" on disk
//   cancelDownload / checkInternet          finished -> rename, unpack, completion test
//   slots  <--- downloadPersent, checkInternetFail, allDownloadFinished, checkServerFail
//
// The owner may call the four operations from its own thread: they run on the object's
// thread (blocking the caller until done), so no lock is needed.
//
// Addresses must be https (certificates verified by Qt's defaults); with the setting
// "Services/AllowLoopbackHttp" http to 127.0.0.1 is accepted too (tests). Redirects are
// followed (at most 20) only to addresses that pass the same rule. A file is written while it
// arrives into "<save folder>/<name>.part" and renamed to its name once complete, so a
// broken download never replaces a good file; the name is the URL's last path segment when
// it is a plain file name, else "download". A file larger than its expected size (or than
// kMaxUnknownSizeBytes when the size is unknown) is stopped and fails.
//
// Ends of a batch: allDownloadFinished(0) once every file was saved and unpacked;
// allDownloadFinished(-1) at once for a content, proxy or protocol failure (404 among them),
// or at the end when a file failed at the network layer or could not be written, checked or
// unpacked; allDownloadFinished(-2) at the end when a file failed with a server error, which
// checkServerFail reported when it happened. A network-layer failure or a connection without
// data for 11 s gives checkInternetFail.
#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

struct downloadItem {
    explicit downloadItem(QString url = QString());

    QUrl oUrl;
    qint64 nFileSize = 0;       // expected size in bytes; 0: unknown
    QString strSavePath;        // folder the file is saved in
    QString strUnzipFolder;     // zip: sub-folder of the save folder; empty: named after the archive
    qint64 nReceivedSize = 0;
    qint64 nRemainingTime = 999;                // ms; 0 once its reply has finished
    qint64 nLastProgressTime = 9999999999LL;    // ms since the epoch
    int nNetworkError = 0;                      // QNetworkReply::NetworkError of the finished reply
};

class downloadFunction : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnknownSizeBytes = 1024LL * 1024 * 1024;
    static constexpr int kStallCheckMs = 3000;
    static constexpr qint64 kReadBufferBytes = 8 * 1024 * 1024;
    static constexpr int kMaxRedirects = 20;
    static constexpr int kProbeWaitMs = 2000;

    downloadFunction();
    ~downloadFunction() override;

    // The face-effect catalogue, target of the connectivity probes; the owner sets the
    // catalogue of the server the user picked (default: ServiceSettings::effectCatalogueUrl).
    QString m_strListUrl;

    void setDownloadList(QList<downloadItem> list);
    void startDownload();
    void cancelDownload();
    // Connectivity probe against m_strListUrl (2000 ms at most): true when the server
    // answered, false when the network failed or nothing came in time.
    bool checkInternet();
    // The name a download is saved under.
    QString getFileName(const QUrl& url);
    // Writes everything `data` still holds to the file (truncated first).
    bool saveFile(const QString& filePath, QIODevice* data);

    // The batch with its progress fields (a copy).
    QList<downloadItem> downloadList();
    // Whether an address may be fetched (https, http to 127.0.0.1 when allowed, or a file of
    // the catalogue that ships in the bundle).
    static bool isAllowedUrl(const QUrl& url);

Q_SIGNALS:
    void downloadPersent(qint64 persent, qint64 remainTime);
    void checkInternetFail();
    void allDownloadFinished(int nErrorCode);
    void checkServerFail(QString errorMessage);

private Q_SLOTS:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReadyRead();
    void onFinished();
    void onCheckNetworkConnect();
    void onManagerFinished(QNetworkReply* reply);

private:
    // What the object keeps of one item while its file arrives.
    struct Transfer {
        QNetworkReply* reply = nullptr;
        std::unique_ptr<QFile> part;
        QString finalPath;
        qint64 written = 0;
        bool finished = false;
        int redirects = 0;
        QString localFailure; // why the file failed on this side ("" when it did not)
    };

    // Runs `call` on the object's thread, waiting for it when called from another thread.
    void onOwnThread(const std::function<void()>& call);
    void cancelOnOwnThread();
    void startOnOwnThread();
    void startTransfer(int index, const QUrl& url);
    // Starts the request for a redirect's target; false (the item failed) when it is refused.
    bool followRedirect(int index, QNetworkReply* reply);
    bool probe();
    int indexOf(QObject* reply) const;
    void failLocally(int index, const QString& why);
    // Opens the ".part" file of a transfer beside its final path; false, with the transfer
    // failed, when it cannot be written.
    bool openPartFile(int index, QNetworkReply* reply);
    bool writeArrived(int index);
    void completionTest();

    QNetworkAccessManager* m_pManager = nullptr;
    QList<downloadItem> m_listDownload;
    QVector<QNetworkReply*> m_vecReply;
    std::vector<Transfer> m_transfers;
    qint64 m_nTotalSize = 1;
    QTimer* m_timerCheckNetwork = nullptr;
    qint64 m_nLastActiveTime = 0;
    bool m_bEndReported = false;
};
