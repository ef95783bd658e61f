// The v4l2loopback devices through which the virtual camera reaches programs that read
// cameras through V4L2 (video calls in a browser, conferencing programs): found in sysfs, one
// chosen for the virtual camera, and the nodes this process writes remembered, so that the
// device monitor does not take its own output for a camera.
//
// v4l2loopback's video devices are virtual (/sys/devices/virtual/video4linux/videoN) and carry
// the driver's own attributes ("max_openers", "format"); a version that gives them a parent
// names the driver through device/driver. Either marks a node as the driver's.
#pragma once

#include <string>
#include <vector>

#include "VcamWire.h" // DALRELAY_EXPORT

namespace CMIO::DPA::VEXAVideo::Server {

struct LoopbackNode {
    std::string node;  // /dev/videoN (below the device root given)
    std::string label; // the card label ("name" attribute)
    bool inUse = false; // another process holds the node open
};

// Where the facts come from; tests point these at a tree of their own.
struct LoopbackRoots {
    std::string sysfs = "/sys";
    std::string proc = "/proc";
    std::string dev = "/dev";
};

// Whether the driver is loaded (its module folder exists).
DALRELAY_EXPORT bool isLoopbackDriverLoaded(const LoopbackRoots& roots = LoopbackRoots());
// The driver's nodes in ascending node number. `inUse` looks at the open descriptors of the
// processes the caller may inspect, `selfPid` left out.
DALRELAY_EXPORT std::vector<LoopbackNode> listLoopbackNodes(const LoopbackRoots& roots, int selfPid);
// The node for the virtual camera: the first whose card label names the program
// ("Lumiscope", any letter case), else the first that no other process holds open; empty
// when there is none.
DALRELAY_EXPORT std::string chooseLoopbackNode(const std::vector<LoopbackNode>& nodes);

// The nodes this process writes as its virtual camera.
DALRELAY_EXPORT void markOwnLoopbackNode(const std::string& node, bool own);
DALRELAY_EXPORT bool isOwnLoopbackNode(const std::string& node);

} // namespace CMIO::DPA::VEXAVideo::Server
