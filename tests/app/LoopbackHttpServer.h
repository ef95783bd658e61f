// A small HTTP/1.1 server on 127.0.0.1 for the analytics tests: it records every request
// (method, path, headers, body) and answers with a chosen status, or never answers (stall).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace lumi::test {

struct HttpRequest {
    QByteArray method;
    // The target as sent, with any query string and without decoding.
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Works through signals on the thread that made it, so a test must run the event loop while it
// waits for a request. Each connection collects bytes in its own buffer until a request is
// complete, which is then recorded and answered, and the connection closed.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer()
    {
        // Port 0 lets the system pick a free one; url() tells which.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString& path = QStringLiteral("/collect")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void setStatus(int status) { m_status = status; }
    void setStall(bool stall) { m_stall = stall; }
    const QList<HttpRequest>& requests() const { return m_requests; }

private:
    void onData(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so the bytes are kept per socket between calls.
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
        // Without the header this is 0 and the body is empty.
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < end + 4 + length) {
            return; // the body is still coming
        }
        request.body = buffer.mid(end + 4, length);
        // Ends the life of what buffer refers to, so the body must be copied out before.
        m_buffers.remove(socket);
        m_requests.append(request);
        if (m_stall) {
            // A stalled request is still recorded; its connection stays open without an answer.
            return;
        }
        socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(m_status) +
                      " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->flush();
        // Closes only after the pending answer has been written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<HttpRequest> m_requests;
    int m_status = 200;
    bool m_stall = false;
};

} // namespace lumi::test
