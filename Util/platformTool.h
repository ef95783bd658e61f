// Names the operating system and its version for the user-agent text of the analytics hits.
#pragma once

#include <QString>

class platformTool {
public:
    platformTool() = default;

    int getX86X64() const { return 64; }
    QString getOsType() const;    // "Windows", "Mac" or "Linux"
    QString getOsVersion() const;

    // The decisions behind the two queries, for given system texts.
    static QString osTypeFor(const QString& productType, const QString& kernelType);
    static QString osVersionFor(const QString& osType, const QString& kernelVersion, const QString& productVersion);
};
