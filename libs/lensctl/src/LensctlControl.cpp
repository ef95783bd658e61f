#include <lensctl/LensctlControl.h>
#include <lensctl/MacLensctl.h>

#include "LensctlCommon.h"

namespace {

using lensctl::sleepMs;

constexpr uint16_t kTransferModeSelector = 2;
constexpr int kTransferModeUnit = 6;
constexpr int kOpenRetries = 300;
constexpr int kOpenRetryWaitMs = 10;
// A pass costs 1.1 s of waits. A camera whose setting has not turned on after a few writes
// (its HID command channel refusing every time) will not turn on later: a few passes keep the
// caller's worker thread from blocking for minutes.
constexpr int kWritePasses = 5;

}  // namespace

Lensctl::Lensctl(LensCtl* control)
    : control_(control ? control : new MacLensctl)
{
}

Lensctl::~Lensctl()
{
    delete control_;
}

bool Lensctl::updateLensctlTransferMode()
{
    if (!control_)
        return false;
    const QString productText = lensctl::transferModeProductText();
    const QString vendorText = lensctl::makerVendorText();
    const QList<DeviceInfo> devices = control_->getDeviceList();
    bool result = false;
    for (const DeviceInfo& device : devices) {
        const QString id = device.uniqueId.toLower();
        if (!id.contains(productText) || !id.contains(vendorText))
            continue;

        bool opened = control_->setDevice(device.uniqueId);
        for (int wait = 0; !opened && wait < kOpenRetries; ++wait) {
            sleepMs(kOpenRetryWaitMs);
            opened = control_->setDevice(device.uniqueId);
        }
        if (!opened)
            continue;

        unsigned char mode = 0;
        if (control_->getExProperty(kTransferModeSelector, &mode, 1, kTransferModeUnit) != 0 || mode == 1)
            continue;

        for (int pass = 1; pass <= kWritePasses; ++pass) {
            sleepMs(100);
            mode = 1;
            if (control_->setExProperty(kTransferModeSelector, &mode, 1, kTransferModeUnit) == 0) {
                sleepMs(500);
                unsigned char command[12] = {0x08, 0x07};
                if (control_->setExHidProperty(command, sizeof command) != 0) {
                    sleepMs(500);
                    mode = 0xFF;
                    control_->getExProperty(kTransferModeSelector, &mode, 1, kTransferModeUnit);
                } else {
                    mode = 1;  // the command was accepted: done with this camera
                }
            }
            result = true;
            if (mode == 1)
                break;
        }
    }
    return result;
}

extern "C" {

Lensctl* createLensctlControl()
{
    return new Lensctl;
}

void disposeLensctlControl(Lensctl* handle)
{
    delete handle;
}

bool updateLensctlTransferMode(Lensctl* handle)
{
    return handle ? handle->updateLensctlTransferMode() : false;
}

LensCtl* acquireLensCtl()
{
    return new MacLensctl;
}

}  // extern "C"
