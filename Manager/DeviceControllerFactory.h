// Which camera control object the scene manager makes for a device, chosen by the product name
// of the device's capability profile. The model controllers of the maker's webcams live in
// the engine's device layer; until a model's class is there, the factory names the model,
// says its controller is not available in this build and makes none. Tests install a factory
// of their own.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class VexaGstDeviceController;

namespace device_controllers {

// Makes a new, unopened controller for a product name, or null when the product has none.
using Factory = std::function<std::unique_ptr<VexaGstDeviceController>(const QString& productName)>;

// The product names that have a controller class, in the order they are compared (exactly,
// letter case included): "QM63", "QM60", "QM61", "QM62", "KT42", "QM65".
bool hasControllerClass(const QString& productName);

// The factory of this build.
Factory defaultFactory();

} // namespace device_controllers
