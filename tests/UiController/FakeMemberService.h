// A stand-in for the member service on 127.0.0.1 (a LoopbackHttpServer) that answers each path
// with canned JSON replies, one after the other (the last one repeats). A path without replies
// gets 404.
#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace login::test {

using ServiceRequest = lumi::test::HttpRequest;

struct CannedReply {
    int status = 200;
    QByteArray body;
};

class FakeMemberService {
public:
    FakeMemberService()
    {
        m_server.setResponder([this](const ServiceRequest& request) {
            CannedReply reply{404, QByteArray("{}")};
            QList<CannedReply>& queue = m_replies[request.path];
            if (!queue.isEmpty()) {
                reply = queue.size() > 1 ? queue.takeFirst() : queue.first();
            }
            lumi::test::HttpReply http;
            http.status = reply.status;
            http.headers = {{"Content-Type", "application/json"}};
            http.body = reply.body;
            return http;
        });
    }

    QString baseUrl() const { return m_server.baseUrl(); }

    // Replies for one path, given in the order they are to be sent.
    void answer(const QByteArray& path, const QList<CannedReply>& replies) { m_replies[path] = replies; }
    void answer(const QByteArray& path, int status, const QByteArray& body) { answer(path, {{status, body}}); }

    const QList<ServiceRequest>& requests() const { return m_server.requests(); }
    QList<QByteArray> paths() const
    {
        QList<QByteArray> list;
        for (const ServiceRequest& r : requests()) {
            list << r.path;
        }
        return list;
    }
    int count(const QByteArray& path) const
    {
        int n = 0;
        for (const ServiceRequest& r : requests()) {
            n += r.path == path ? 1 : 0;
        }
        return n;
    }

private:
    lumi::test::LoopbackHttpServer m_server;
    QHash<QByteArray, QList<CannedReply>> m_replies;
};

} // namespace login::test
