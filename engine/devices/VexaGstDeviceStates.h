// The current input of one of the maker's capture devices, as its controller reports it:
// whether a signal is locked, its size, frame rate (hundredths of a frame per second) and
// scan. Each model has its own kind of record with its extras; the caller creates the kind
// of its model and hands it to the controller to fill.
#pragma once

#include "VexaGstDevice.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstDeviceStates {
public:
    explicit VexaGstDeviceStates(VexaGstDevice::PRODUCT product);
    virtual ~VexaGstDeviceStates() = 0;

    VexaGstDevice::PRODUCT getProduct() const { return product; }
    bool isLocked() const { return locked; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool isProgressive() const { return progressive; }
    int getFramerate() const { return framerate; }

protected:
    friend class VexaGstVexaDeviceController;
    // The controllers that fill the base fields without a status block.
    friend class VexaGstKX80DeviceController;
    friend class VexaGstKR21DeviceController;
    friend class VexaGstKR22DeviceController;
    friend class VexaGstKR23DeviceController;

    // No signal: nothing locked, sizes and rate 0.
    void setUnlocked(bool progressiveScan)
    {
        locked = false;
        width = 0;
        height = 0;
        framerate = 0;
        progressive = progressiveScan;
    }

    VexaGstDevice::PRODUCT product;
    bool locked = false;
    int width = 0;
    int height = 0;
    bool progressive = true;
    int framerate = 0;
};
