// How the program asks the machine about itself: processor and memory use, camera and
// microphone authorisation, screen capture, the camera privacy settings. The names are the
// program's own (they were first written for macOS); on Linux they read /proc and sysfs:
//
//   getCpuUsage          /proc/stat, per-processor ticks since the previous query
//   getAvailableMemory   /proc/meminfo, share of memory in use (MemTotal - MemAvailable)
//   canAccessVideoDevice the V4L2 nodes /dev/video*: 3 when one can be opened for reading and
//                        writing (or none exists), 2 when every node is refused
//   canAccessAudioDevice 3 (PulseAudio asks no permission)
//   canCaptureScreen     true (X11 lets every client read the screen)
//   openPreferencePage   Linux has no camera privacy page: a log line
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The four tick counters of one processor.
struct CpuTicks {
    uint64_t user = 0;
    uint64_t system = 0;
    uint64_t idle = 0;
    uint64_t nice = 0;
};

class SystemInfo4Macos {
public:
    // Authorisation status values.
    enum { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, NotSupported = -1 };

    static double getCpuUsage();
    static double getAvailableMemory();
    static int canAccessVideoDevice();
    static int canAccessAudioDevice();
    static bool canCaptureScreen();

    // Pure helpers behind the queries (the tests feed them fixture texts).
    // Per-processor ticks of /proc/stat ("cpuN" lines; the "cpu" total line is skipped).
    static std::vector<CpuTicks> parseProcStat(const QString& text);
    // Mean busy share in percent, truncated to two decimals; `previous` empty means "since
    // boot". A processor whose counters did not change counts as idle (0).
    static double cpuUsagePercent(const std::vector<CpuTicks>& current, const std::vector<CpuTicks>& previous);
    // Whole percentage of memory in use, or -1 when MemTotal or MemAvailable is missing.
    static double memoryUsePercent(const QString& meminfoText);
    // 3 when one of the nodes can be opened, or when there is none; 2 otherwise.
    static int videoAccessStatus(const QString& deviceFolder);

    // Where the queries read; tests point them at fixture folders ("" restores the system's).
    static void setProcFolder(const QString& folder);
    static void setDeviceFolder(const QString& folder);
    // Replaces the camera authorisation query (tests); an empty function restores it.
    static void setVideoAccessOverride(std::function<int()> query);
    // Forgets the previous processor snapshot (tests).
    static void resetCpuSnapshot();
};

double getCpuUsage4Macos();
double getAvailableMemory4Macos();
int canAccessVideoDevice();
int canAccessAudioDevice();
bool canCaptureScreen();
void openPreferencePage();
