/*
 * Downloads a list of files in parallel, checks their sizes, unpacks the zip archives and reports
 * progress and one end result by signals. Public calls are carried over to the object's own
 * thread, where the list and the transfers live, so these need no lock. Item i of m_listDownload
 * belongs to entry i of m_transfers. Arriving bytes go to a ".part" file that takes its final name
 * only once complete; redirects start a new request for the same item. Each ending transfer leads
 * to completionTest, while a timer watches for silence and probes the network.
 */
#include "downloadFunction.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "ServiceSettings.h"
#include "UnzipController.h"

Q_LOGGING_CATEGORY(lcDownload, "lumi.download")

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A value that the enum does not name has no key, so its number is returned instead.
QString errorName(QNetworkReply::NetworkError error)
{
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

} // namespace

// The text is read as an already percent-encoded address, with small mistakes in it tolerated.
downloadItem::downloadItem(QString url) : oUrl(QUrl::fromEncoded(url.toLocal8Bit(), QUrl::TolerantMode)) {}

downloadFunction::downloadFunction() : QObject(nullptr)
{
    m_pManager = new QNetworkAccessManager(this);
    // Read once, at construction. This address is what probe asks for to test the network; it is
    // not added to the list of downloads.
    m_strListUrl = ServiceSettings::effectCatalogueUrl();
    connect(m_pManager, &QNetworkAccessManager::finished, this, &downloadFunction::onManagerFinished);
}

downloadFunction::~downloadFunction()
{
    disconnect(m_pManager, &QNetworkAccessManager::finished, this, &downloadFunction::onManagerFinished);
    // Open ".part" files are closed and removed with their transfers.
    for (Transfer& transfer : m_transfers) {
        if (transfer.part) {
            transfer.part->remove();
        }
    }
}

// Runs the call on the thread this object lives in and returns only when it is done, which is why
// callers may capture their locals by reference. A blocking queued call to the current thread
// would deadlock, so that case calls directly. From another thread, the object's thread must be
// running its event loop or the caller waits on.
void downloadFunction::onOwnThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();
    } else {
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    }
}

// The rule for every address requested here: the list's items, the redirect targets followed by
// hand and the address of the probe. https needs a host, file must lie inside the bundled
// catalogue, and plain http passes only for the literal loopback host and only while the settings
// allow it. Any other scheme is refused.
bool downloadFunction::isAllowedUrl(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        // The catalogue that ships in the bundle, and nothing else on the disk.
        return ServiceSettings::isInsideBundledEffectCatalogue(url);
    }
    if (scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
           ServiceSettings::allowLoopbackHttp();
}

QList<downloadItem> downloadFunction::downloadList()
{
    QList<downloadItem> copy;
    onOwnThread([&] { copy = m_listDownload; });
    return copy;
}

void downloadFunction::setDownloadList(QList<downloadItem> list)
{
    onOwnThread([&] {
        // Running transfers are cancelled before the list changes, because their replies carry
        // indexes into the old one.
        cancelOnOwnThread();
        m_listDownload = list;
        m_transfers.clear();
        qint64 total = 0;
        for (const downloadItem& item : m_listDownload) {
            total += item.nFileSize;
        }
        // At least 1, since the progress calculation divides by it. Items of unknown size count as
        // 0 here and are added by onDownloadProgress once their size is reported.
        m_nTotalSize = total > 0 ? total : 1;
    });
}

void downloadFunction::startDownload()
{
    onOwnThread([this] { startOnOwnThread(); });
}

void downloadFunction::cancelDownload()
{
    onOwnThread([this] { cancelOnOwnThread(); });
}

bool downloadFunction::checkInternet()
{
    bool ok = false;
    onOwnThread([&] { ok = probe(); });
    return ok;
}

void downloadFunction::startOnOwnThread()
{
    // Without this the first stall check would measure the silence since the previous batch.
    m_nLastActiveTime = nowSeconds();
    cancelOnOwnThread();
    if (!m_timerCheckNetwork) {
        // A child, so it lives (and fires) on the object's thread.
        m_timerCheckNetwork = new QTimer(this);
        m_timerCheckNetwork->setInterval(kStallCheckMs);
    }
    // Has to follow cancelOnOwnThread, which cuts this connection. The timer itself is kept from
    // one batch to the next.
    connect(m_timerCheckNetwork, &QTimer::timeout, this, &downloadFunction::onCheckNetworkConnect,
            Qt::UniqueConnection);
    m_timerCheckNetwork->start();

    // An empty list makes the start a mere network test: it ends with allDownloadFinished(0) or
    // checkInternetFail, and the second cancel stops the timer started just above.
    if (m_listDownload.isEmpty()) {
        const bool ok = probe();
        cancelOnOwnThread();
        if (ok) {
            emit allDownloadFinished(0);
        } else {
            emit checkInternetFail();
        }
        return;
    }

    m_bEndReported = false;
    m_transfers.clear();
    // One fresh entry per item, so redirect counts and failures of an earlier run are gone. The
    // size then stays fixed for the batch.
    m_transfers.resize(size_t(m_listDownload.size()));
    for (int i = 0; i < m_listDownload.size(); ++i) {
        downloadItem& item = m_listDownload[i];
        // Milliseconds. Until the first progress report an item counts as less than a second,
        // since 999 / 1000 gives 0.
        item.nRemainingTime = 999;
        item.nReceivedSize = 0;
        item.nLastProgressTime = nowMs();
        item.nNetworkError = 0;
        if (!isAllowedUrl(item.oUrl)) {
            qCWarning(lcDownload) << "refused address (https only):" << item.oUrl.toString();
            item.nRemainingTime = 0;
            // Marked finished without a reply, or completionTest would wait for it without end.
            // The stored failure makes the batch end with -1 unless a server error outranks it.
            m_transfers[size_t(i)].finished = true;
            m_transfers[size_t(i)].localFailure = QStringLiteral("address refused");
            continue;
        }
        startTransfer(i, item.oUrl);
    }
    // A batch whose every address was refused has already ended.
    completionTest();
}

namespace {
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

// Requests an address for the item at index and makes the new reply the item's current one. It
// serves both the first request and redirects, and leaves the redirect count alone so that it adds
// up along the chain. The caller must have passed the address through isAllowedUrl.
void downloadFunction::startTransfer(int index, const QUrl& url)
{
    QNetworkRequest request(url);
    // A server that honours the range answers 206 rather than 200; onFinished accepts both, as it
    // only turns down 300 and above.
    request.setRawHeader("Range", "bytes=0-9999999999");
    // Redirects are followed here, each as a request of its own, so that every address is
    // checked against the same rule as the first and no answer to a redirect is taken
    // for the file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_pManager->get(request);
    // Bounded: the network layer pauses instead of piling up what the disk has not taken.
    reply->setReadBufferSize(kReadBufferBytes);
    reply->setProperty("lumiItemIndex", index);
    m_transfers[size_t(index)].reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &downloadFunction::onDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &downloadFunction::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &downloadFunction::onFinished);
    m_vecReply.append(reply);
}

// Returns true when a new request has taken over the item, so that onFinished must leave it
// unfinished. On false the reason is already stored as a local failure, and onFinished goes on to
// end the item with it.
bool downloadFunction::followRedirect(int index, QNetworkReply* reply)
{
    Transfer& transfer = m_transfers[size_t(index)];
    // A redirect target may be relative, so it is resolved against the address that sent it.
    const QUrl target = reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    if (++transfer.redirects > kMaxRedirects) {
        qCWarning(lcDownload) << "too many redirects:" << reply->url().toString();
        failLocally(index, QStringLiteral("too many redirects"));
        return false;
    }
    if (!isAllowedUrl(target)) {
        qCWarning(lcDownload) << "redirect refused:" << target.toString();
        failLocally(index, QStringLiteral("redirect refused"));
        return false;
    }
    // The old reply is taken out of the list before it is scheduled for deletion, so that a later
    // cancel does not touch a deleted object.
    m_vecReply.removeAll(reply);
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    startTransfer(index, target);
    return true;
}

// Stops the timer, drops the open replies and deletes unfinished part files. It emits none of this
// class's signals and leaves the list as it is, so a later start can run it again.
void downloadFunction::cancelOnOwnThread()
{
    qCInfo(lcDownload) << "cancelDownload" << "+";
    if (m_timerCheckNetwork) {
        m_timerCheckNetwork->stop();
        disconnect(m_timerCheckNetwork, &QTimer::timeout, this, &downloadFunction::onCheckNetworkConnect);
    }
    for (QNetworkReply*& reply : m_vecReply) {
        if (!reply) {
            continue;
        }
        // Comes before abort because abort emits finished, which would otherwise run onFinished
        // and report a cancelled transfer as a failed one.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    m_vecReply.clear();
    for (Transfer& transfer : m_transfers) {
        transfer.reply = nullptr;
        if (transfer.part) {
            transfer.part->remove();
            transfer.part.reset();
        }
    }
    qCInfo(lcDownload) << "cancelDownload" << "-";
}

// Maps a signal's sender to its item. The index alone is not enough: the reply must still be the
// item's current one, so a late signal from a reply replaced by a redirect or dropped by a cancel
// yields -1 and is ignored.
int downloadFunction::indexOf(QObject* reply) const
{
    if (!reply) {
        return -1;
    }
    bool ok = false;
    const int index = reply->property("lumiItemIndex").toInt(&ok);
    if (!ok || index < 0 || index >= m_listDownload.size() || size_t(index) >= m_transfers.size() ||
        m_transfers[size_t(index)].reply != reply) {
        return -1;
    }
    return index;
}

// Records why an item failed for a reason other than the network error code, and deletes its part
// file. The first reason is kept. An empty reason only deletes the file, which onFinished uses
// when the error code already tells of the failure.
void downloadFunction::failLocally(int index, const QString& why)
{
    Transfer& transfer = m_transfers[size_t(index)];
    if (transfer.localFailure.isEmpty()) {
        transfer.localFailure = why;
    }
    if (transfer.part) {
        transfer.part->remove();
        transfer.part.reset();
    }
}

QString downloadFunction::getFileName(const QUrl& url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    // Only a plain name stays in the save folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) ||
        name.endsWith(QLatin1String(".part"))) {
        return QStringLiteral("download");
    }
    return name;
}

// Copies what the device has available at the moment, in pieces of up to 1 MiB, and does not wait
// for more. A null device gives an empty file. On a failed write the partial file stays.
bool downloadFunction::saveFile(const QString& filePath, QIODevice* data)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "Could not open %s for writing: %s\n", qPrintable(filePath), qPrintable(file.errorString()));
        return false;
    }
    while (data && data->bytesAvailable() > 0) {
        const QByteArray chunk = data->read(1 << 20);
        if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
            return false;
        }
    }
    file.close();
    // Closing flushes buffered bytes, so a full disk may show only now.
    return file.error() == QFileDevice::NoError;
}

bool downloadFunction::openPartFile(int index, QNetworkReply* reply)
{
    Transfer& transfer = m_transfers[size_t(index)];
    // The name comes from the address that answered, so after a redirect the last address names
    // the file. The save folder must already exist, as opening a file does not create it.
    transfer.finalPath = m_listDownload.at(index).strSavePath + QLatin1Char('/') + getFileName(reply->url());
    transfer.part = std::make_unique<QFile>(transfer.finalPath + QStringLiteral(".part"));
    if (!transfer.part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "Could not open %s for writing: %s\n", qPrintable(transfer.part->fileName()),
                qPrintable(transfer.part->errorString()));
        transfer.part.reset();
        failLocally(index, QStringLiteral("cannot write"));
        return false;
    }
    return true;
}

// Moves what the reply has buffered into the part file, opening it on the first call. False means
// that the item has failed and its reason is stored; the caller then ends the transfer.
bool downloadFunction::writeArrived(int index)
{
    Transfer& transfer = m_transfers[size_t(index)];
    QNetworkReply* reply = transfer.reply;
    if (!transfer.localFailure.isEmpty()) {
        reply->readAll();
        return false;
    }
    const downloadItem& item = m_listDownload.at(index);
    if (!transfer.part && !openPartFile(index, reply)) {
        return false;
    }
    // The expected size is also the ceiling, so a sender cannot fill the disk beyond it. With 100
    // expected and 90 written, a chunk of 20 would make 110 and is refused before any of it is
    // written.
    const qint64 limit = item.nFileSize > 0 ? item.nFileSize : kMaxUnknownSizeBytes;
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(1 << 20);
        if (transfer.written + chunk.size() > limit) {
            qCWarning(lcDownload) << "larger than expected, stopped:" << reply->url().toString() << "limit" << limit;
            failLocally(index, QStringLiteral("larger than expected"));
            return false;
        }
        if (transfer.part->write(chunk) != chunk.size()) {
            qCWarning(lcDownload) << "write failed:" << transfer.part->fileName() << transfer.part->errorString();
            failLocally(index, QStringLiteral("cannot write"));
            return false;
        }
        transfer.written += chunk.size();
    }
    return true;
}

void downloadFunction::onReadyRead()
{
    QObject* origin = sender();
    if (!origin) {
        return;
    }
    // Set before the index test, so bytes from any reply count as a sign of life for the stall
    // check.
    m_nLastActiveTime = nowSeconds();
    const int index = indexOf(origin);
    if (index < 0) {
        return;
    }
    QNetworkReply* reply = m_transfers[size_t(index)].reply;
    if (isRedirect(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        // The body of a redirect is no part of the file.
        reply->readAll();
        return;
    }
    if (!writeArrived(index)) {
        // The abort emits finished, and onFinished then finds the stored local failure and takes
        // that branch instead of reporting a network error.
        m_transfers[size_t(index)].reply->abort();
    }
}

void downloadFunction::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const int index = indexOf(sender());
    if (index < 0) {
        return;
    }
    const qint64 now = nowMs();
    downloadItem& item = m_listDownload[index];
    if (item.nFileSize == 0 && bytesTotal > 0) {
        // A file of unknown size takes the total of its first report. The report's bytes
        // count too: a small file may report only once, and the batch must reach 99.
        item.nFileSize = bytesTotal;
        m_nTotalSize += bytesTotal;
    }
    // At least 1 ms, as two reports can fall within the same millisecond and the next line divides
    // by this.
    const qint64 elapsed = qMax<qint64>(1, now - item.nLastProgressTime);
    // Whole bytes per millisecond since the item's last report. 50000 bytes in 100 ms give 500, so
    // 1000000 bytes left take 2000 ms, sent below as 2 seconds. A speed that rounds down to 0 is
    // replaced by 1000 in the estimate.
    const qint64 speed = (bytesReceived - item.nReceivedSize) / elapsed;
    const qint64 total = bytesTotal > 0 ? bytesTotal : item.nFileSize;
    item.nRemainingTime = (total - bytesReceived) / (speed > 0 ? speed : 1000);
    item.nReceivedSize = bytesReceived;
    item.nLastProgressTime = now;
    qint64 largestRemaining = 0;
    qint64 received = 0;
    for (const downloadItem& each : m_listDownload) {
        // The transfers run side by side, so the batch's remaining time is that of its slowest
        // item, not the sum.
        largestRemaining = qMax(largestRemaining, each.nRemainingTime);
        received += each.nReceivedSize;
    }
    if (m_nTotalSize == 0) {
        m_nTotalSize = 1000;
    }
    // With 400 bytes in all and 200 received this is 50, and 49 is emitted. The highest value sent
    // is 99, because checking and unpacking still follow; the end is told by allDownloadFinished
    // alone.
    const qint64 percent = qBound<qint64>(0, received * 100 / m_nTotalSize, 100);
    emit downloadPersent(percent - 1, qMax<qint64>(0, largestRemaining) / 1000);
}

// Ends one transfer. A redirect that is followed leaves at once; otherwise there are three ways: a
// failure stored earlier, a complete answer that is checked, renamed and unpacked, or a network
// error that is signalled by kind. All three mark the item finished and let completionTest decide
// about the batch.
void downloadFunction::onFinished()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    const int index = indexOf(reply);
    if (index < 0) {
        return;
    }
    Transfer& transfer = m_transfers[size_t(index)];
    downloadItem& item = m_listDownload[index];
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError && transfer.localFailure.isEmpty() &&
        isRedirect(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) &&
        followRedirect(index, reply)) {
        return;
    }
    // A finished item must no longer hold up the remaining time shown for the others.
    item.nRemainingTime = 0;
    item.nNetworkError = int(error);
    const QString url = reply->url().toString();

    if (!transfer.localFailure.isEmpty()) {
        qCWarning(lcDownload) << "onFinished" << transfer.localFailure << ", url => " << url;
        failLocally(index, transfer.localFailure);
    } else if (error == QNetworkReply::NoError) {
        // Bytes may still be buffered in the reply when it finishes, so they are written before
        // the size is judged.
        if (writeArrived(index) && !transfer.part) {
            // An empty body: nothing arrived to open the file with.
            openPartFile(index, reply);
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300) {
            // A redirect that was not followed (or another answer that is no file).
            qCWarning(lcDownload) << "answer" << status << "is not the file:" << url;
            failLocally(index, QStringLiteral("no file in the answer"));
        }
        if (transfer.part) {
            const bool flushed = transfer.part->flush();
            transfer.part->close();
            // Buffered writes can fail as late as the flush or the close, so success is judged
            // after both.
            if (!flushed || transfer.part->error() != QFileDevice::NoError) {
                failLocally(index, QStringLiteral("cannot write"));
            } else if (item.nFileSize > 0 && transfer.written != item.nFileSize) {
                qCWarning(lcDownload) << "size" << transfer.written << "differs from" << item.nFileSize << url;
                failLocally(index, QStringLiteral("size differs"));
            } else {
                // QFile::rename does not overwrite, so a file left from an earlier download has to
                // go first. This happens only after the new file has passed its checks.
                QFile::remove(transfer.finalPath);
                if (!transfer.part->rename(transfer.finalPath)) {
                    failLocally(index, QStringLiteral("cannot rename"));
                } else {
                    // From here the file is no temporary any more. Letting go of it keeps
                    // failLocally and a later cancel from deleting the finished download.
                    transfer.part.reset();
                    // Without an unzip folder, "fx.zip" is unpacked into "fx" beside it; with the
                    // folder "a", it goes straight into "a". The archive itself is left in place.
                    if (QFileInfo(transfer.finalPath).suffix().toLower().contains(QLatin1String("zip"))) {
                        const QString folder = QFileInfo(transfer.finalPath).absolutePath();
                        const bool unpacked =
                            item.strUnzipFolder.isEmpty()
                                ? UnzipController::extractArchive(transfer.finalPath, folder, true)
                                : UnzipController::extractArchive(transfer.finalPath,
                                                                  folder + QLatin1Char('/') + item.strUnzipFolder, false);
                        if (!unpacked) {
                            // Set directly, as there is no part file left to remove. The batch
                            // then ends with -1 unless a server error gives -2.
                            transfer.localFailure = QStringLiteral("cannot unpack");
                        }
                    }
                }
            }
        }
        // The time spent writing and unpacking is no silence of the network.
        m_nLastActiveTime = nowSeconds();
    } else {
        failLocally(index, QString());
        const QString text = reply->errorString().toLower();
        const int code = int(error);
        // The kind of failure decides, not the wording of its (translated) text.
        if (code < 100) {
            emit checkInternetFail();
        } else if (code <= 400) {
            if (!m_bEndReported) {
                m_bEndReported = true;
                emit allDownloadFinished(-1);
            }
        } else {
            emit checkServerFail(text);
        }
        qCInfo(lcDownload) << "onFinished" << errorName(error) << ", url => " << url;
        qCInfo(lcDownload) << "onFinished" << text << ", url => " << url;
    }
    transfer.finished = true;
    completionTest();
    qCInfo(lcDownload) << "onFinished" << errorName(error);
}

// Works out the batch's state from all items and emits the end result once the last one is
// finished. A server error outranks other failures: one item with code 401 and one refused address
// give -2. If onFinished has already reported the end, only the timer is stopped.
void downloadFunction::completionTest()
{
    bool complete = true;
    bool serverError = false;
    bool failed = false;
    for (int i = 0; i < m_listDownload.size(); ++i) {
        const int code = m_listDownload.at(i).nNetworkError;
        const Transfer& transfer = m_transfers[size_t(i)];
        complete = complete && transfer.finished;
        serverError = serverError || code > 400;
        failed = failed || (code > 0 && code <= 400) || !transfer.localFailure.isEmpty();
    }
    qCInfo(lcDownload) << "onFinished" << serverError << failed << complete;
    if (!complete) {
        return;
    }
    // The batch is over: no more stall checks.
    if (m_timerCheckNetwork) {
        m_timerCheckNetwork->stop();
    }
    if (m_bEndReported) {
        return;
    }
    m_bEndReported = true;
    emit allDownloadFinished(serverError ? -2 : (failed ? -1 : 0));
}

// Judges the silence since bytes last arrived: after 4 seconds nothing happens, after 7 the
// network is probed, and from 11 on it is reported as failed without a probe. The timer keeps
// running, so the signal can repeat until the batch ends or is cancelled.
void downloadFunction::onCheckNetworkConnect()
{
    const qint64 now = nowSeconds();
    const qint64 idle = now - m_nLastActiveTime;
    qCInfo(lcDownload) << "onCheckNetworkConnect" << now << m_nLastActiveTime << idle;
    if (idle >= 11) {
        emit checkInternetFail();
        return;
    }
    if (idle < 5) {
        return;
    }
    if (!probe()) {
        emit checkInternetFail();
    }
}

// Asks for the first two bytes of the catalogue and waits in a local event loop, so the caller
// gets a plain yes or no. Other events of this thread, such as those of running transfers, are
// still handled meanwhile; only user input is held back.
bool downloadFunction::probe()
{
    const QUrl url(m_strListUrl, QUrl::TolerantMode);
    if (!isAllowedUrl(url)) {
        qCWarning(lcDownload) << "checkInternet: refused address" << m_strListUrl;
        return false;
    }
    // A manager of its own keeps the probe out of onManagerFinished. It is declared before the
    // reply so that it is destroyed after it: the reply is its child and would otherwise be
    // deleted twice.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Range", "bytes=0-1");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(kProbeWaitMs);
    // A reply that has already finished would not emit the signal again, and the loop would run
    // until the timeout.
    if (!reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The server answered (an HTTP error still means the network works); a network-layer
    // failure or no answer in time means it does not.
    const bool answered = reply->isFinished();
    // Read before the abort below, which sets an error of its own. A 404 (code 203) counts as a
    // working network, a host that was not found (code 3) does not.
    const int code = int(reply->error());
    const bool ok = answered && (code == 0 || code >= 100);
    if (!answered) {
        reply->abort();
    }
    qCInfo(lcDownload) << "checkInternet" << ok << "answered" << answered << errorName(reply->error());
    return ok;
}

// Only logs; the outcome of a transfer is handled in onFinished.
void downloadFunction::onManagerFinished(QNetworkReply* reply)
{
    qCInfo(lcDownload) << "onManagerFinished" << (reply ? errorName(reply->error()) : QString());
}
