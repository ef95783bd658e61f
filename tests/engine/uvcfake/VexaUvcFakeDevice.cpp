/*
 * Plays a camera's control endpoint from a table keyed by unit and selector. Tests fill the table
 * with addControl() or addBlock() and bend it with failures, short replies or an acceptor;
 * sendControlRequest() then answers from it, stores accepted writes as the new current value and
 * logs the request. One mutex guards the table, descriptors and log, and each logged request wakes
 * waitForRequests(), so a test can wait for traffic from another thread. makeDescriptors()
 * separately builds the descriptor bytes that setDescriptors() can install.
 */
#include "VexaUvcFakeDevice.h"

#include <QDeadlineTimer>

#include <cstring>

// Negative values come out in two's complement: -2 in 2 bytes is FE FF. Bytes past the eighth stay
// zero, because a 64-bit value has no more to give and a shift of 64 or more is undefined.
QByteArray VexaUvcFakeDevice::bytesOf(qint64 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size && i < 8; ++i) {
        bytes[i] = static_cast<char>((static_cast<quint64>(value) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

void VexaUvcFakeDevice::addControl(int unit, int selector, int size, qint64 current, qint64 minimum, qint64 maximum,
                                   qint64 defaultValue, qint64 step)
{
    QMutexLocker lock(&m_mutex);
    // Creates the entry or reuses it. Adding a control again replaces its size and answers but
    // keeps any failing codes, reply length and acceptor set earlier.
    Control& control = m_controls[key(unit, selector)];
    control.size = size;
    control.answers[VexaUvc::GET_CUR] = bytesOf(current, size);
    control.answers[VexaUvc::GET_MIN] = bytesOf(minimum, size);
    control.answers[VexaUvc::GET_MAX] = bytesOf(maximum, size);
    control.answers[VexaUvc::GET_DEF] = bytesOf(defaultValue, size);
    control.answers[VexaUvc::GET_RES] = bytesOf(step, size);
    // In the UVC GET_INFO byte, bit 0 means GET is supported and bit 1 means SET is, so 0x03
    // declares a readable and writable control.
    control.answers[VexaUvc::GET_INFO] = bytesOf(0x03, 1);
    control.answers[VexaUvc::GET_LEN] = bytesOf(size, 2);
}

void VexaUvcFakeDevice::addBlock(int unit, int selector, const QByteArray& current)
{
    QMutexLocker lock(&m_mutex);
    // A new block has no GET_MIN, GET_MAX, GET_DEF or GET_RES answer, so those requests fail
    // unless setAnswer() supplies one.
    Control& control = m_controls[key(unit, selector)];
    control.size = current.size();
    control.answers[VexaUvc::GET_CUR] = current;
    control.answers[VexaUvc::GET_INFO] = bytesOf(0x03, 1);
    control.answers[VexaUvc::GET_LEN] = bytesOf(current.size(), 2);
}

void VexaUvcFakeDevice::setAnswer(int unit, int selector, int code, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    // Does not change the control's size, which still decides the length a value request must
    // have. A later accepted write replaces an answer set here for GET_CUR.
    m_controls[key(unit, selector)].answers[code] = bytes;
}

void VexaUvcFakeDevice::failRequest(int unit, int selector, int code, bool fail)
{
    QMutexLocker lock(&m_mutex);
    Control& control = m_controls[key(unit, selector)];
    // Clearing first keeps a code in the list at most once, so one call with fail false undoes any
    // number of earlier ones.
    control.failing.removeAll(code);
    if (fail) {
        control.failing.append(code);
    }
}

void VexaUvcFakeDevice::setReplyLength(int unit, int selector, int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_controls[key(unit, selector)].replyLength = bytes;
}

void VexaUvcFakeDevice::setAcceptor(int unit, int selector, std::function<bool(const QByteArray&)> accepts)
{
    QMutexLocker lock(&m_mutex);
    // The function later runs inside sendControlRequest() with m_mutex held, so it must not call
    // this device's locking methods, such as currentValue().
    m_controls[key(unit, selector)].accepts = std::move(accepts);
}

void VexaUvcFakeDevice::setDescriptors(const QByteArray& descriptors)
{
    QMutexLocker lock(&m_mutex);
    m_descriptors = descriptors;
}

QByteArray VexaUvcFakeDevice::videoControlDescriptors()
{
    QMutexLocker lock(&m_mutex);
    return m_descriptors;
}

QByteArray VexaUvcFakeDevice::currentBytes(int unit, int selector) const
{
    QMutexLocker lock(&m_mutex);
    // Searches without operator[], which would add an empty control just because a test asked
    // about it.
    const auto it = m_controls.constFind(key(unit, selector));
    return it == m_controls.constEnd() ? QByteArray() : it->answers.value(VexaUvc::GET_CUR);
}

qint64 VexaUvcFakeDevice::currentValue(int unit, int selector) const
{
    // Takes no lock of its own: currentBytes() locks the non-recursive mutex and returns a copy to
    // work on.
    const QByteArray bytes = currentBytes(unit, selector);
    if (bytes.isEmpty()) {
        return 0;
    }
    quint64 raw = 0;
    const int size = std::min<int>(bytes.size(), 8);
    for (int i = 0; i < size; ++i) {
        raw |= static_cast<quint64>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    // Extends the sign of values narrower than 8 bytes. The single byte FE has bit 7 set, so the
    // bits above it are filled and the result is -2. A full 8 bytes needs no filling, and shifting
    // by 64 would be undefined.
    if (size < 8 && (raw & (quint64(1) << (8 * size - 1)))) {
        raw |= ~quint64(0) << (8 * size);
    }
    return static_cast<qint64>(raw);
}

QList<VexaUvcFakeDevice::Request> VexaUvcFakeDevice::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<VexaUvcFakeDevice::Request> VexaUvcFakeDevice::waitForRequests(
    const std::function<bool(const QList<Request>&)>& enough, int timeoutMs) const
{
    // Fixed once for the whole wait, so a stream of requests that never satisfies the condition
    // cannot extend the timeout.
    const QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    // The condition runs with the mutex held, so it should examine the list it is given and not
    // call requests(). Waiting releases the mutex, which lets another thread log its request.
    while (!enough(m_requests)) {
        if (!m_requested.wait(&m_mutex, deadline)) {
            return enough(m_requests) ? m_requests : QList<Request>();
        }
    }
    return m_requests;
}

void VexaUvcFakeDevice::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

bool VexaUvcFakeDevice::sendControlRequest(VexaUvcRequest& request)
{
    QMutexLocker lock(&m_mutex);
    Request record;
    record.requestType = request.bmRequestType;
    record.code = request.bRequest;
    record.unit = request.unit();
    record.selector = request.selector();
    record.interfaceNumber = request.wIndex & 0xFF;
    record.length = request.wLength;
    // Cleared up front so that every failing path reports nothing moved.
    request.transferred = 0;

    bool ok = false;
    auto it = m_controls.find(key(record.unit, record.selector));
    // An unknown control, a null buffer or a code set to fail skips the answer but still reaches
    // the log below as an unsuccessful request.
    if (it != m_controls.end() && request.data && !it->failing.contains(record.code)) {
        Control& control = *it;
        const QByteArray sent(reinterpret_cast<const char*>(request.data), request.wLength);
        if (request.isSet()) {
            // Kept even when the write is then refused, so a test can see which value was
            // attempted.
            record.data = sent;
            // A camera stalls a write of the wrong length or of a value it does not take.
            ok = request.bmRequestType == VexaUvc::REQUEST_TYPE_SET && request.wLength == control.size
                && (!control.accepts || control.accepts(sent));
            if (ok) {
                control.answers[VexaUvc::GET_CUR] = sent;
            }
        } else if (control.answers.contains(record.code) && request.bmRequestType == VexaUvc::REQUEST_TYPE_GET) {
            const QByteArray answer = control.answers.value(record.code);
            // GET_INFO and GET_LEN have lengths of their own; the values must come whole.
            const bool fixed = record.code == VexaUvc::GET_INFO || record.code == VexaUvc::GET_LEN;
            // The 2-byte GET_LEN answer fits a request for 2 or 4 bytes but not for 1, while a
            // 2-byte control's value must be requested with exactly 2.
            ok = fixed ? request.wLength >= answer.size() : request.wLength == control.size;
            if (ok) {
                // Zeroes the tail when the answer is shorter than the request, so the caller and
                // the log see padding and not old buffer contents.
                std::memset(request.data, 0, request.wLength);
                std::memcpy(request.data, answer.constData(), static_cast<size_t>(answer.size()));
                record.data = QByteArray(reinterpret_cast<const char*>(request.data), request.wLength);
            }
            // With a reply length of 2 on a 4-byte request, the first two bytes stay, the rest
            // become zero, and both the log and transferred show 2. This path logs and returns by
            // itself, because the common ending would add a second record and report the full
            // length.
            if (ok && control.replyLength >= 0 && control.replyLength < request.wLength) {
                // A short answer: the transfer ends early, as a device's reply would.
                std::memset(request.data + control.replyLength, 0, request.wLength - control.replyLength);
                record.data = record.data.left(control.replyLength);
                record.succeeded = true;
                m_requests.append(record);
                m_requested.wakeAll();
                request.transferred = control.replyLength;
                return control.replyLength > 0;
            }
        }
    }
    if (ok) {
        request.transferred = request.wLength;
    }
    record.succeeded = ok;
    m_requests.append(record);
    m_requested.wakeAll();
    return ok;
}

QByteArray VexaUvcFakeDevice::makeDescriptors(int processingUnitId, const QByteArray& terminalControls,
                                              const QByteArray& processingUnitControls,
                                              const QList<int>& extensionUnits)
{
    QByteArray units;
    // Camera terminal 1: wTerminalType 0x0201, focal lengths 0, bControlSize, bmControls.
    QByteArray terminal;
    // Counts the 15 fixed bytes plus the bitmap; a 3-byte bitmap gives 18. Parsers step from one
    // descriptor to the next by this length, so it has to change with any field added below.
    terminal.append(char(15 + terminalControls.size()));
    terminal.append(char(VexaUvc::CS_INTERFACE));
    terminal.append(char(VexaUvc::VC_INPUT_TERMINAL));
    terminal.append(char(1));
    terminal.append(bytesOf(0x0201, 2));
    terminal.append(char(0));            // bAssocTerminal
    terminal.append(char(0));            // iTerminal
    terminal.append(QByteArray(6, '\0')); // focal lengths
    terminal.append(char(terminalControls.size()));
    terminal.append(terminalControls);
    units.append(terminal);
    // Processing unit: source 1, wMaxMultiplier 0, bControlSize, bmControls, iProcessing.
    QByteArray unit;
    // Nine fixed bytes, including the final string index after the bitmap, so a 3-byte bitmap
    // gives 12.
    unit.append(char(9 + processingUnitControls.size()));
    unit.append(char(VexaUvc::CS_INTERFACE));
    unit.append(char(VexaUvc::VC_PROCESSING_UNIT));
    unit.append(char(processingUnitId));
    unit.append(char(1));
    unit.append(bytesOf(0, 2));
    unit.append(char(processingUnitControls.size()));
    unit.append(processingUnitControls);
    unit.append(char(0));
    units.append(unit);
    for (int id : extensionUnits) {
        // GUID, one control, one input pin from the processing unit, bControlSize 1.
        QByteArray extension;
        extension.append(char(26));
        extension.append(char(VexaUvc::CS_INTERFACE));
        extension.append(char(VexaUvc::VC_EXTENSION_UNIT));
        extension.append(char(id));
        extension.append(QByteArray(16, '\x5A'));
        extension.append(char(1));
        extension.append(char(1));
        extension.append(char(processingUnitId));
        extension.append(char(1));
        extension.append(char(0x01));
        extension.append(char(0));
        units.append(extension);
    }
    // Header: UVC 1.10, wTotalLength, 48 MHz clock, one streaming interface (1).
    QByteArray header;
    // Built last because its total covers the header and all units: with 3-byte bitmaps and one
    // extension unit, 13 + 18 + 12 + 26 = 69. It still goes first in the result, where the
    // VideoControl layout expects it.
    header.append(char(13));
    header.append(char(VexaUvc::CS_INTERFACE));
    header.append(char(VexaUvc::VC_HEADER));
    header.append(bytesOf(0x0110, 2));
    header.append(bytesOf(13 + units.size(), 2));
    header.append(bytesOf(48000000, 4));
    header.append(char(1));
    header.append(char(1));
    return header + units;
}
