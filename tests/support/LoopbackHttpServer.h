// A small HTTP/1.1 server on 127.0.0.1 for the tests that talk to a web service (the analytics
// collector, the member service): it records every request (method, path, headers, body) and
// answers each one with the reply its responder chooses (status, headers, body), or never
// answers (stall). Without a responder every request gets the default reply, 200 and no body.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace lumi::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path; // with its query, as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // sent besides Content-Length and Connection
    QByteArray body;
    bool stall = false; // keep the connection open and never answer
};

class LoopbackHttpServer : public QObject {
public:
    using Responder = std::function<HttpReply(const HttpRequest&)>;

    LoopbackHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString url(const QString& path = QStringLiteral("/collect")) const { return baseUrl() + path; }

    // The reply to every request while no responder is set.
    void setStatus(int status) { m_default.status = status; }
    void setStall(bool stall) { m_default.stall = stall; }
    // Chooses the reply per request; it sees the request after it has been recorded.
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    const QList<HttpRequest>& requests() const { return m_requests; }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        HttpRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
        }
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < end + 4 + length) {
            return; // the body is still coming
        }
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);

        const HttpReply reply = m_responder ? m_responder(m_requests.last()) : m_default;
        if (reply.stall) {
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
        for (const auto& header : reply.headers) {
            head += header.first + ": " + header.second + "\r\n";
        }
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<HttpRequest> m_requests;
    HttpReply m_default;
    Responder m_responder;
};

} // namespace lumi::test
