// What computer the program runs on: processor name, count and clock, installed memory, the
// computer's model and its graphics chipset. On Linux the facts come from /proc and sysfs:
//
//   GetCpuName        /proc/cpuinfo, first "model name"
//   GetMemorySize     /proc/meminfo MemTotal, in whole gigabytes
//   GetMotherBoard    /sys/class/dmi/id/product_name
//   GetVgaName        the first DRM card: its driver and PCI id ("i915 8086:3E92")
//   getCpuClockSpeed  the time-stamp counter's rate over a tenth of a second (x86; -1 elsewhere)
//
// Every probe is synchronous and probes again on each call; number probes fail with -1.0 and
// text probes with an empty string.
#pragma once

#include <QString>

class PlatformInfoCollector {
public:
    QString GetCpuName();
    int getCpuCoreNumber();
    double getCpuClockSpeed(); // GHz; blocks its caller for a tenth of a second
    double GetMemorySize();    // whole gigabytes as a double
    QString GetMotherBoard();
    QString GetVgaName();

    // Pure helpers behind the probes.
    // Bytes text ("17179869184\n") -> whole gigabytes rounded to nearest; -1.0 when no number.
    static double memorySizeFromBytesText(const QString& text);
    static QString cpuNameFromCpuinfo(const QString& cpuinfo);
    static double memorySizeFromMeminfo(const QString& meminfo);
    static QString vgaNameFromUevent(const QString& uevent);

    // Where the probes read (tests); "" restores the system's folders.
    static void setRootFolder(const QString& folder);
};
