// The publish/subscribe client over which the WebRTC sender and receiver exchange their
// signalling messages: one asynchronous Eclipse Paho client, one subscribed topic, UTF-8 text
// both ways. Every connection attempt ends in one `connected` report and every message on the
// subscribed topic in one `messageArrived`; both are emitted on the library's threads.
//
// A lost connection (or a refused subscription) is followed by new attempts: the first at once,
// the next ones after 1 s, doubling up to 30 s, until one succeeds; each failure is reported.
// A first connection that fails is reported once and not retried.
//
// Credentials and the broker's trust come from the caller's settings: the user name and
// password are sent when given; "ssl://" and "mqtts://" addresses use TLS with the broker's
// certificate verified (against the given CA file, else the system's trust store) and its
// host name checked.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaMqtt : public QObject {
    Q_OBJECT
public:
    // What a connection needs besides the address and the client id; empty texts are not sent.
    struct Credentials {
        QString userName;
        QString password;
        QString caFile;
    };

    // Messages longer than this are dropped (with an ERROR line) instead of being handed on.
    static constexpr int kMaxMessageBytes = 256 * 1024;

    explicit VexaMqtt(QObject* parent);
    ~VexaMqtt() override;

    void setCredentials(const Credentials& credentials);
    // Creates the library client and starts an asynchronous connection; the outcome comes as
    // `connected`.
    void connect(QString serverUri, QString clientId);
    // Subscribes the topic (QoS 1); only the latest topic's messages are handed on.
    void subscribe(QString topic);
    // Sends the text as UTF-8 (QoS 0, not retained); false when there is no client or the
    // library refused it.
    bool publish(QString topic, QString message);
    // A new asynchronous connection of the existing client.
    void reconnect();
    // Destroys the library client.
    void disconnect();

Q_SIGNALS:
    // `error` true: the attempt failed; false: the client is connected.
    void connected(bool error);
    void messageArrived(QString message);

private:
    // Creates the library client and starts its connection; false when either fails.
    bool connectClient(const QString& serverUri, const QString& clientId);

    friend class VexaMqttPrivate;
    std::shared_ptr<class VexaMqttPrivate> d;
};
