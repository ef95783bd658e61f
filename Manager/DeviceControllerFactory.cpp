#include "DeviceControllerFactory.h"

#include <QLoggingCategory>
#include <QStringList>

#include "VexaGstDeviceController.h"

Q_DECLARE_LOGGING_CATEGORY(lcScene)

namespace device_controllers {

bool hasControllerClass(const QString& productName)
{
    static const QStringList models = {QStringLiteral("QM63"), QStringLiteral("QM60"), QStringLiteral("QM61"),
                                       QStringLiteral("QM62"), QStringLiteral("KT42"), QStringLiteral("QM65")};
    return models.contains(productName, Qt::CaseSensitive);
}

Factory defaultFactory()
{
    return [](const QString& productName) -> std::unique_ptr<VexaGstDeviceController> {
        if (hasControllerClass(productName)) {
            // The model classes are not part of this build: the device gets no controller
            // rather than a generic one that would answer for a model it does not know.
            qCWarning(lcScene) << "the camera controller of" << productName << "is not available in this build";
        }
        return nullptr;
    };
}

} // namespace device_controllers
