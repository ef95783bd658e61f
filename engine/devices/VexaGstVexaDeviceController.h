// The common base of the controllers of the maker's own devices: the maker's extension-unit
// requests (units 3 and 4), the decoding of the input-signal byte of the capture devices and
// the cached firmware-version text.
//
// Extension-unit blocks are read with GET_CUR and written with SET_CUR as a whole, at their
// selector: 10 status (byte 0 bits 0 to 5 the video-input code, byte 3 the input colour
// space), 11 control block (byte 0 a change mask naming the fields written), 12 version
// block, 16 colour range (one byte). The model controllers know the lengths and layouts.
#pragma once

#include <QString>
#include <functional>

#include "VexaGstDeviceController.h"
#include "VexaGstDeviceStates.h"
#include "mediaforge_export.h"

// One block of the extension unit as a model lays it out: its unit, selector and length, and the
// tag the model logs its failures under.
struct VexaExtensionBlock {
    int unit;
    int selector;
    int length;
    const char* tag;
};

class MEDIAFORGE_EXPORT VexaGstVexaDeviceController : public VexaGstDeviceController {
public:
    // The colour-range (quantisation range) setting: the one byte the device reads and
    // writes; the model controllers say which values they pass.
    enum COLOR_RANGE_FORMULA : unsigned char {};

    // Request codes of queryIndexData.
    static constexpr int REQUEST_SET_CUR = 1;
    static constexpr int REQUEST_GET_CUR = 129;

    VexaGstVexaDeviceController();
    ~VexaGstVexaDeviceController() override;
    void close() override;

    // One extension-unit request of length bytes at a unit and selector: GET_CUR (129) reads
    // the block into the buffer, SET_CUR (1) writes it. False on failure or with no transport
    // (the buffer then untouched).
    bool queryIndexData(int unit, int selector, int request, unsigned char* buffer, int length);
    // Fills the base fields of a state record from byte 0 of a status block; true when a
    // signal is locked.
    bool parseVideoInput(unsigned char* status, VexaGstDeviceStates* states);
    // Byte 3 of a status block.
    int getInputColorSpace(unsigned char* status);

protected:
    // The maker's devices are reached through their device transport or not at all.
    bool opensWithoutControls() const override { return false; }
    // GET_CUR and SET_CUR of a whole block.
    bool readBlock(int unit, int selector, unsigned char* buffer, int length)
    {
        return queryIndexData(unit, selector, REQUEST_GET_CUR, buffer, length);
    }
    bool writeBlock(int unit, int selector, unsigned char* buffer, int length)
    {
        return queryIndexData(unit, selector, REQUEST_SET_CUR, buffer, length);
    }
    // The longest block of any model.
    static constexpr int kLargestBlock = 32;
    // The model controllers read and change their blocks through these. A failure text is
    // logged under the block's tag; a null text logs nothing.
    // Reads the whole block into buffer (room for kLargestBlock bytes).
    bool queryBlock(const VexaExtensionBlock& block, unsigned char* buffer, const char* failure);
    // One byte of the block.
    bool queryBlockByte(const VexaExtensionBlock& block, int index, unsigned char& value, const char* failure);
    // A switch of the block: its byte holds 1 when on.
    bool queryBlockFlag(const VexaExtensionBlock& block, int index, bool& on, const char* failure);
    // Reads the block, lets `change` edit it and writes it back. `change` returns false when the
    // block says already what it would write: nothing is written then, and the answer is true.
    bool changeBlock(const VexaExtensionBlock& block, const char* queryFailure, const char* writeFailure,
                     const std::function<bool(unsigned char*)>& change);
    // One field of a control block and the change mask that names it (byte maskByte becomes
    // mask); with skipWhenSame a field that holds the value already is not written again.
    bool changeBlockField(const VexaExtensionBlock& block, int maskByte, unsigned char mask, int field,
                          unsigned char value, bool skipWhenSame, const char* queryFailure, const char* writeFailure);
    // The colour-range byte (selector 16) of a unit; changeColorRange writes only a new value.
    bool queryColorRange(int unit, COLOR_RANGE_FORMULA& range, const char* tag, const char* failure);
    bool changeColorRange(int unit, COLOR_RANGE_FORMULA range, const char* tag, const char* queryFailure,
                          const char* writeFailure);
    // "a.b.c.d" of four bytes in decimal.
    static QString versionText(const unsigned char* bytes);

    QString firmwareVersion;
};
