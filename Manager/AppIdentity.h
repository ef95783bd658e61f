// The application identity that the main program and the companion program share. Qt derives
// the per-user application-data folder from it (QStandardPaths::AppDataLocation, on Linux
// ~/.local/share/<application name>), so both programs must set exactly these values before
// any settings store is first used.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace lumi {

// The maker's web domain; a neutral placeholder until the real domain is decided.
inline QString organizationDomain() { return QStringLiteral("tessaline.example"); }
inline QString applicationName() { return QStringLiteral("TessalineEngine.4.0"); }

// Sets the organisation domain, then the application name, as both programs do at start.
inline void applyApplicationIdentity()
{
    QCoreApplication::setOrganizationDomain(organizationDomain());
    QCoreApplication::setApplicationName(applicationName());
}

} // namespace lumi
