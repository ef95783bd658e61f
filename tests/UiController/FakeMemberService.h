// A stand-in for the member service on 127.0.0.1: a small HTTP/1.1 server that records every
// request (method, path, headers, body) and answers each path with canned replies, one after
// the other (the last one repeats). A path without replies gets 404.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace login::test {

struct ServiceRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct CannedReply {
    int status = 200;
    QByteArray body;
};

class FakeMemberService : public QObject {
public:
    FakeMemberService()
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

    // Replies for one path, given in the order they are to be sent.
    void answer(const QByteArray& path, const QList<CannedReply>& replies) { m_replies[path] = replies; }
    void answer(const QByteArray& path, int status, const QByteArray& body) { answer(path, {{status, body}}); }

    const QList<ServiceRequest>& requests() const { return m_requests; }
    QList<QByteArray> paths() const
    {
        QList<QByteArray> list;
        for (const ServiceRequest& r : m_requests) {
            list << r.path;
        }
        return list;
    }
    int count(const QByteArray& path) const
    {
        int n = 0;
        for (const ServiceRequest& r : m_requests) {
            n += r.path == path ? 1 : 0;
        }
        return n;
    }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        ServiceRequest request;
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

        CannedReply reply{404, QByteArray("{}")};
        QList<CannedReply>& queue = m_replies[request.path];
        if (!queue.isEmpty()) {
            reply = queue.size() > 1 ? queue.takeFirst() : queue.first();
        }
        socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(reply.status) +
                      " Canned\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<ServiceRequest> m_requests;
    QHash<QByteArray, QList<CannedReply>> m_replies;
};

} // namespace login::test
