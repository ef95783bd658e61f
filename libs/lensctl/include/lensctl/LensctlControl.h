// The plain-function interface of liblensctl: a handle around the camera-control manager and
// the USB transfer-mode update of the maker's camera model.
#pragma once

#include "lensctl_export.h"

class LensCtl;

// The object behind a handle: owns one camera-control manager.
class LENSCTL_EXPORT Lensctl {
public:
    // Takes ownership of `control` (a new MacLensctl when none is given).
    explicit Lensctl(LensCtl* control = nullptr);
    virtual ~Lensctl();
    Lensctl(const Lensctl&) = delete;
    Lensctl& operator=(const Lensctl&) = delete;

    // Switches the USB transfer mode on for every attached camera of the model; true when at
    // least one camera went through at least one write attempt. Blocks while it works.
    bool updateLensctlTransferMode();
    LensCtl* control() const { return control_; }

private:
    LensCtl* control_;
};

extern "C" {
// A new handle (a Lensctl with its manager; device discovery starts).
LENSCTL_EXPORT Lensctl* createLensctlControl();
// Destroys the handle and its manager; a null handle is ignored.
LENSCTL_EXPORT void disposeLensctlControl(Lensctl* handle);
// false for a null handle, otherwise Lensctl::updateLensctlTransferMode.
LENSCTL_EXPORT bool updateLensctlTransferMode(Lensctl* handle);
// A new MacLensctl as a LensCtl, owned by the caller.
LENSCTL_EXPORT LensCtl* acquireLensCtl();
}
