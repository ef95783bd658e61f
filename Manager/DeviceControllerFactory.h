// Which camera control object the scene manager makes for a device, chosen by the product name
// of the device's capability profile: the maker's webcams QM60, QM61, QM62, QM63 and QM65 get
// their model's controller from the engine's device layer, a KT42 the KT42 controller, the
// family of any other camera ("UVC") the standard UVC controller, every other device none. The scene manager opens the controller by device path and drops it when
// the open fails. Tests install a factory of their own.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class VexaGstDeviceController;

namespace device_controllers {

// Makes a new, unopened controller for a product name, or null when the product has none.
using Factory = std::function<std::unique_ptr<VexaGstDeviceController>(const QString& productName)>;

// The factory of this build.
Factory defaultFactory();

} // namespace device_controllers
