// Posts analytics hits: one event (category, action, label, value) behind the header's fields,
// sent asynchronously to the collection URL through the system proxy. No retries and no queue:
// a hit that fails is logged at debug level and lost.
#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

class GoogleAnalyzeHeader;
class QNetworkAccessManager;
class QNetworkReply;

class GoogleAnalyzeController : public QObject {
    Q_OBJECT
public:
    // `collectionUrl` empty: the URL stored in the analytics settings.
    explicit GoogleAnalyzeController(const QUrl& collectionUrl = QUrl());

    void SendEvent(GoogleAnalyzeHeader* header, const QString& category, const QString& action,
                   const QString& label, unsigned int value);
    void sendData(const QString& body);

    QUrl collectionUrl() const { return m_url; }
    // A post that gets no answer in this time is given up (the collector stalls).
    static constexpr int kTransferTimeoutMs = 30000;

public slots:
    void networkreply(QNetworkReply* reply);

private:
    QNetworkAccessManager* m_pManager;
    QNetworkProxy m_proxy;
    QUrl m_url;
};
