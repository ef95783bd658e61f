// Test doubles of the device panel tests: camera controllers made by the scene manager's
// controller factory (a focus camera that records every focus request, a QM65 whose
// extension-unit requests go to a recording transport) and the register file of the
// once-focus camera's chip behind a recording transport.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <deque>
#include <memory>

#include "VexaGstDeviceController.h"
#include "VexaGstQM6xDeviceController.h"
#include "VexaUvcTransport.h"

namespace panels::test {

// One request as it went to the camera.
struct Sent {
    int requestType = 0;
    int code = 0;
    int wValue = 0;
    int wIndex = 0;
    int length = 0;
    QByteArray data; // written by a SET, answered to a GET
};

// A transport that answers from a handler and records every request.
class RecordingTransport : public VexaUvcTransport {
public:
    explicit RecordingTransport(QList<int> extensionUnits) : m_units(std::move(extensionUnits)) {}

    bool sendControlRequest(VexaUvcRequest& request) override
    {
        QMutexLocker locker(&m_lock);
        Sent sent{request.bmRequestType, request.bRequest, request.wValue, request.wIndex, request.wLength, {}};
        const bool ok = answer(request);
        if (request.data) {
            sent.data = QByteArray(reinterpret_cast<const char*>(request.data), request.wLength);
        }
        m_sent.append(sent);
        request.transferred = ok ? request.wLength : 0;
        return ok;
    }
    QByteArray videoControlDescriptors() override { return {}; }
    QList<int> extensionUnitIds() override { return m_units; }

    QList<Sent> sent() const
    {
        QMutexLocker locker(&m_lock);
        return m_sent;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_sent.clear();
    }

protected:
    virtual bool answer(VexaUvcRequest& request) = 0;

private:
    mutable QMutex m_lock;
    QList<int> m_units;
    QList<Sent> m_sent;
};

// The QM65's noise-reduction byte (unit 4, selector 14).
class NoiseReductionCamera : public RecordingTransport {
public:
    NoiseReductionCamera() : RecordingTransport({4}) {}
    // The one-byte modes written to the noise-reduction control, in order.
    QList<int> modes() const
    {
        QList<int> written;
        for (const Sent& s : sent()) {
            if (s.code == 0x01 && s.wValue == (14 << 8) && s.wIndex >> 8 == 4 && s.data.size() == 1) {
                written << static_cast<unsigned char>(s.data.at(0));
            }
        }
        return written;
    }

protected:
    bool answer(VexaUvcRequest& request) override
    {
        if (request.wIndex >> 8 != 4 || request.wValue >> 8 != 14 || request.wLength != 1 || !request.data) {
            return false;
        }
        if (request.bRequest == 0x01) {
            m_mode = request.data[0];
        } else if (request.bRequest == 0x81) {
            request.data[0] = m_mode;
        }
        return true;
    }

private:
    unsigned char m_mode = 0;
};

// The QM65 controller of the engine over a recording transport per device path.
class FakeQM65Controller : public VexaGstQM65DeviceController {
public:
    explicit FakeQM65Controller(QMap<QString, std::shared_ptr<NoiseReductionCamera>>* cameras) : m_cameras(cameras) {}
    bool open(const QString& path) override
    {
        auto& camera = (*m_cameras)[path];
        if (!camera) {
            camera = std::make_shared<NoiseReductionCamera>();
        }
        return VexaGstDeviceController::open(std::static_pointer_cast<VexaUvcTransport>(camera),
                                             VexaGstDevice::PRODUCT_QM65);
    }

private:
    QMap<QString, std::shared_ptr<NoiseReductionCamera>>* m_cameras;
};

// The focus control of one camera: its range, modes and every request the panel sends.
struct FocusCamera {
    int minimum = 0;
    int maximum = 255;
    int defaultValue = 120;
    int step = 5;
    int value = 77; // the camera's present focus
    VexaGstDeviceController::CONTROL_FLAG settingMode = VexaGstDeviceController::CONTROL_FLAG_AUTO_AND_MANUAL;
    VexaGstDeviceController::CONTROL_FLAG mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    bool refuseWrites = false;
    int rangeReads = 0;
    QList<int> focusWrites; // values of setFocus, in order
    QList<int> modeWrites;  // flags of setFocusMode, in order
    void clearRequests()
    {
        focusWrites.clear();
        modeWrites.clear();
    }
};

class FakeFocusController : public VexaGstDeviceController {
public:
    explicit FakeFocusController(QMap<QString, std::shared_ptr<FocusCamera>>* cameras) : m_cameras(cameras) {}
    bool open(const QString& path) override
    {
        auto& camera = (*m_cameras)[path];
        if (!camera) {
            camera = std::make_shared<FocusCamera>();
        }
        m_camera = camera;
        return true;
    }
    void close() override {}
    bool getFocusSetting(int& minimum, int& maximum, int& defaultValue, int& step) override
    {
        ++m_camera->rangeReads;
        minimum = m_camera->minimum;
        maximum = m_camera->maximum;
        defaultValue = m_camera->defaultValue;
        step = m_camera->step;
        return true;
    }
    bool getFocusSettingMode(CONTROL_FLAG& flag) override
    {
        flag = m_camera->settingMode;
        return true;
    }
    bool getFocusMode(CONTROL_FLAG& flag) override
    {
        flag = m_camera->mode;
        return true;
    }
    bool getFocus(int& value) override
    {
        value = m_camera->value;
        return true;
    }
    bool setFocus(int value) override
    {
        m_camera->focusWrites << value;
        if (m_camera->refuseWrites) {
            return false;
        }
        m_camera->value = value;
        return true;
    }
    bool setFocusMode(CONTROL_FLAG flag) override
    {
        m_camera->modeWrites << flag;
        if (m_camera->refuseWrites) {
            return false;
        }
        m_camera->mode = flag == CONTROL_FLAG_AUTO ? CONTROL_FLAG_AUTO : CONTROL_FLAG_MANUAL;
        return true;
    }

private:
    QMap<QString, std::shared_ptr<FocusCamera>>* m_cameras;
    std::shared_ptr<FocusCamera> m_camera;
};

// A camera of another model: opens, has no focus control and is not the QM65's.
class PlainController : public VexaGstDeviceController {
public:
    bool open(const QString&) override { return true; }
    void close() override {}
    bool getFocusSetting(int&, int&, int&, int&) override { return false; }
};

// The chip's register file behind its extension unit: selector 2 takes an address, selector
// 3 reads or writes the byte there. The focus-mode register can be given a run of values
// that successive reads return (the last one stays).
class RegisterChip : public RecordingTransport {
public:
    explicit RegisterChip(int unit = 3, bool unit3Answers = true)
        : RecordingTransport({3, 4}), m_unit(unit), m_unit3Answers(unit3Answers)
    {
    }
    void setReads(std::deque<unsigned char> values)
    {
        QMutexLocker locker(&m_registerLock);
        m_reads = std::move(values);
    }
    QList<unsigned char> writes() const
    {
        QMutexLocker locker(&m_registerLock);
        return m_writes;
    }

protected:
    bool answer(VexaUvcRequest& request) override
    {
        QMutexLocker locker(&m_registerLock);
        const int unit = request.wIndex >> 8;
        const int selector = request.wValue >> 8;
        if (request.bRequest == 0x85) { // GET_LEN
            int length = selector == 2 ? 2 : selector == 3 ? 1 : 0;
            if (unit == 3 && !m_unit3Answers) {
                length = 4; // another unit of the camera's
            }
            if (length == 0 || request.wLength != 2) {
                return false;
            }
            request.data[0] = static_cast<unsigned char>(length);
            request.data[1] = 0;
            return true;
        }
        if (unit != m_unit) {
            return false;
        }
        if (selector == 2 && request.bRequest == 0x01 && request.wLength == 2) {
            m_address = request.data[0] | (request.data[1] << 8);
            return true;
        }
        if (selector == 3 && request.wLength == 1 && m_address == 0x510) {
            if (request.bRequest == 0x81) {
                const unsigned char value = m_reads.empty() ? 0 : m_reads.front();
                if (m_reads.size() > 1) {
                    m_reads.pop_front();
                }
                request.data[0] = value;
                return true;
            }
            if (request.bRequest == 0x01) {
                m_writes << request.data[0];
                m_reads = {request.data[0]};
                return true;
            }
        }
        return false;
    }

private:
    mutable QMutex m_registerLock;
    int m_unit;
    bool m_unit3Answers;
    int m_address = -1;
    std::deque<unsigned char> m_reads{0x20};
    QList<unsigned char> m_writes;
};

} // namespace panels::test
