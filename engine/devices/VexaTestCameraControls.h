// The picture controls of a test camera (our plug-in's lumitestcameraprovider) that announces
// them (the ":controls" flag of its entry): the provider answers the V4L2 control requests a
// webcam's video node would, and the Linux transport speaks them as for any webcam. Test
// cameras have USB location ids 0xFA000000 + slot + 1 and device indexes 1000 + slot.
#pragma once

#include <memory>

#include "mediaforge_export.h"

class VexaUvcTransport;

namespace VexaTestCameraControls {

// The transport of the test camera at a USB location id; null when the location is no test
// camera's or the camera announces no controls.
MEDIAFORGE_EXPORT std::shared_ptr<VexaUvcTransport> find(unsigned int locationId);

} // namespace VexaTestCameraControls
