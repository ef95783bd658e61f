// FixAutoFocusControllerMacOs: the once-focus register switch of the one camera model whose
// capability record allows once focus. The chip's focus-mode register (0x510) holds 0x10 for
// automatic focus in once mode (writing it again starts a new single focus run), 0x20 for
// continuous automatic focus, and 0x11 / 0x21 while the camera moves between them; the switch
// never writes during those transient states.
//
// The camera is found by the model's USB vendor and product id (settings
// "Services/OnceFocusCameraVendorId" and "Services/OnceFocusCameraProductId"); each operation
// opens it, works and releases it. The operations run on the caller's thread and block it
// while the register shows a transient state (at most kMaxWaitSteps steps of kWaitStepMs).
#pragma once

#include <memory>

class SunplusCamera;

class FixAutoFocusControllerMacOs {
public:
    static constexpr unsigned short kFocusModeRegister = 0x510;
    static constexpr unsigned char kOnceMode = 0x10;
    static constexpr unsigned char kContinueMode = 0x20;
    static constexpr int kWaitStepMs = 500;
    static constexpr int kMaxWaitSteps = 10;

    static FixAutoFocusControllerMacOs* singleton();
    ~FixAutoFocusControllerMacOs();

    // Reads the register into state (0 to 255); false, state unchanged, when no camera of the
    // model answers.
    bool getCurrentState(int& state);
    // Wait while the register is transient, then write 0x10 or 0x20. Nothing is written when
    // the camera cannot be read or stays transient past the wait's bound.
    void setOnceAutoFocusMode();
    void setContinueAutoFocusMode();

    // The camera model's USB ids, from the settings.
    static int vendorId();
    static int productId();

private:
    FixAutoFocusControllerMacOs() = default;
    void writeMode(const char* operation, unsigned char value);
    SunplusCamera* openCamera(const char* operation);
    void releaseCamera();

    SunplusCamera* m_pSunplusCamera = nullptr;
};
