/*
 * Maps a product name to a newly made camera controller through one chain of exact comparisons.
 * The returned function captures nothing, so it can be copied and called at any time, and each
 * call that finds a match hands a separate object to the caller, who owns it.
 */
#include "DeviceControllerFactory.h"

#include "VexaGstKT4xDeviceController.h"
#include "VexaGstQM6xDeviceController.h"

namespace device_controllers {

Factory defaultFactory()
{
    return [](const QString& productName) -> std::unique_ptr<VexaGstDeviceController> {
        // Compared exactly, letter case included, in this order.
        if (productName == QLatin1String("QM63")) {
            return std::make_unique<VexaGstQM63DeviceController>();
        }
        if (productName == QLatin1String("QM60")) {
            return std::make_unique<VexaGstQM60DeviceController>();
        }
        if (productName == QLatin1String("QM61")) {
            return std::make_unique<VexaGstQM61DeviceController>();
        }
        if (productName == QLatin1String("QM62")) {
            return std::make_unique<VexaGstQM62DeviceController>();
        }
        if (productName == QLatin1String("KT42")) {
            return std::make_unique<VexaGstKT42DeviceController>();
        }
        if (productName == QLatin1String("QM65")) {
            return std::make_unique<VexaGstQM65DeviceController>();
        }
        // Any other camera: the standard UVC controls, as far as the camera reports them.
        if (productName == QLatin1String("UVC")) {
            // The base class itself serves here, while the models above get classes of their own.
            // This branch needs the literal name "UVC"; a model name that is not listed does not
            // end up here.
            return std::make_unique<VexaGstDeviceController>();
        }
        // Callers must test for null before they open the controller.
        return nullptr;
    };
}

} // namespace device_controllers
