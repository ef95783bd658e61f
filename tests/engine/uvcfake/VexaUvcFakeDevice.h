// An in-process UVC camera for tests: it answers class requests from a table of controls
// and extension-unit blocks and records every request it is sent (unit, selector, request
// code, length and the bytes that went either way). It stands behind the same transport
// interface as a real camera, so controllers run unchanged against it; put it at a location
// id with VexaUvcControl::setTransportFinder or hand it to a controller as its handle.
// It lives in the test-only library lumi_uvc_fake: the product library carries no fakes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>
#include <functional>

#include "VexaUvcTransport.h"

class VexaUvcFakeDevice : public VexaUvcTransport {
public:
    struct Request {
        int requestType = 0;
        int code = 0;
        int unit = 0;
        int selector = 0;
        int interfaceNumber = 0;
        int length = 0;
        QByteArray data; // sent by SET_CUR, answered by a GET (empty when it failed)
        bool succeeded = false;
    };

    // A control of size bytes (1, 2, 4; 8 for pan-tilt as two 4-byte halves) with its current
    // value and range, little-endian on the wire.
    void addControl(int unit, int selector, int size, qint64 current, qint64 minimum, qint64 maximum,
                    qint64 defaultValue, qint64 step);
    // A block that answers GET_CUR with its bytes and takes SET_CUR of the same length
    // (extension-unit blocks).
    void addBlock(int unit, int selector, const QByteArray& current);
    // The bytes one request code answers (overrides the table for that code).
    void setAnswer(int unit, int selector, int code, const QByteArray& bytes);
    // Makes one request code of a control fail (stall), or succeed again.
    void failRequest(int unit, int selector, int code, bool fail = true);
    // Makes a GET of the control move only this many bytes (a device that answers short), or
    // answer normally again with -1.
    void setReplyLength(int unit, int selector, int bytes);
    // Which written values the control takes (a camera refusing a mode); all by default.
    void setAcceptor(int unit, int selector, std::function<bool(const QByteArray&)> accepts);
    void setDescriptors(const QByteArray& descriptors);

    QByteArray currentBytes(int unit, int selector) const;
    // The current value as a little-endian two's-complement number of the control's size.
    qint64 currentValue(int unit, int selector) const;

    QList<Request> requests() const;
    // The requests so far once `enough` holds for them (asked now and after each request), or an
    // empty list when it still does not after `timeoutMs`.
    QList<Request> waitForRequests(const std::function<bool(const QList<Request>&)>& enough, int timeoutMs) const;
    void clearRequests();

    bool sendControlRequest(VexaUvcRequest& request) override;
    QByteArray videoControlDescriptors() override;

    // Class-specific VideoControl descriptors: the header, camera terminal 1 (with its
    // bmControls, none when empty), the processing unit (id and bmControls) and one
    // extension unit per id.
    static QByteArray makeDescriptors(int processingUnitId, const QByteArray& terminalControls,
                                      const QByteArray& processingUnitControls, const QList<int>& extensionUnits);
    // Little-endian bytes of a value.
    static QByteArray bytesOf(qint64 value, int size);

private:
    struct Control {
        int size = 0;
        QMap<int, QByteArray> answers; // by request code
        QList<int> failing;
        std::function<bool(const QByteArray&)> accepts;
        int replyLength = -1;
    };
    static int key(int unit, int selector) { return (unit << 8) | selector; }

    mutable QMutex m_mutex;
    mutable QWaitCondition m_requested; // woken by each request recorded
    QMap<int, Control> m_controls;
    QByteArray m_descriptors;
    QList<Request> m_requests;
};
