/*
 * Turns an event into a form-encoded body and posts it without waiting. SendEvent checks the
 * header's permission, joins its fields with the event's and passes the body to sendData; the
 * manager's finished signal then brings the reply to networkreply, which logs failures and
 * releases it.
 */
#include "GoogleAnalyzeController.h"

#include "GoogleAnalyzeHeader.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

GoogleAnalyzeController::GoogleAnalyzeController(const QUrl& collectionUrl)
    : m_pManager(new QNetworkAccessManager(this))
    , m_url(collectionUrl.isEmpty() ? QUrl(GoogleAnalyzeHeader::storedCollectionUrl()) : collectionUrl)
{
    // The proxy is chosen once, at construction, and kept for later posts; an empty answer means a
    // direct connection.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("http://www.example.com"))));
    m_proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    m_pManager->setProxy(m_proxy);
    connect(m_pManager, &QNetworkAccessManager::finished, this, &GoogleAnalyzeController::networkreply);
}

void GoogleAnalyzeController::SendEvent(GoogleAnalyzeHeader* header, const QString& category, const QString& action,
                                        const QString& label, unsigned int value)
{
    if (!header || !header->canSend()) {
        return;
    }
    QString body = header->getFullHeader();
    // Encoding keeps a "&" or "=" inside a value from starting a new field: "a&b" is sent as
    // "a%26b".
    body += QStringLiteral("&ec=") + QString::fromLatin1(QUrl::toPercentEncoding(category));
    body += QStringLiteral("&ea=") + QString::fromLatin1(QUrl::toPercentEncoding(action));
    body += QStringLiteral("&el=") + QString::fromLatin1(QUrl::toPercentEncoding(label));
    body += QStringLiteral("&ev=") + QString::number(value);
    sendData(body);
}

void GoogleAnalyzeController::sendData(const QString& body)
{
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    QByteArray bytes = body.toUtf8();
    // The body ends at the first NUL byte, which is not sent itself.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    m_pManager->post(request, bytes);
}

void GoogleAnalyzeController::networkreply(QNetworkReply* reply)
{
    // Without an HTTP answer, as after a timeout, the attribute is invalid and reads as 0, so it
    // is logged like a bad status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        qDebug("%s Error posting message: %s", "void GoogleAnalyzeController::networkreply(QNetworkReply *)",
               qPrintable(reply->errorString()));
    }
    // The reply must not be deleted directly inside a slot of the finished signal, so the event
    // loop does it later.
    reply->deleteLater();
}
