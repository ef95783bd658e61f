// The program's cost at rest: lumiscope with one 1280x720 test camera, its CPU (all threads,
// in cores) while its window is shown, minimised and closed to the tray (no virtual-camera
// client), beside a gst-launch-1.0 pipeline doing the same visible work in the same X server:
//
//   test camera 1280x720 YUY2 -> upload, convert -> GL mixer at the output size (1920x1080)
//     -> tee -> preview sink at the preview's size (the picture fitted into the program's
//               preview widget, 1092x614 in its first window on a 1920x1080 screen)
//            -> conversion and download to the virtual camera's format (BGRA 1920x1080)
//
// Rounds alternate which side runs first; each side's first seconds (start-up, warm-up) are
// not measured. Prints every round, then the medians and ranges and the ratios to the pipeline
// (targets: shown at most 1.0x, minimised and in the tray at most 0.3x).
//
//   build/bench/bin/bench_idle [seconds per measurement, default 60] [rounds, default 3]
//                              [preview size of the pipeline, default 1092x614]
//
// Without DISPLAY it runs on a private Xvfb with Mesa's software renderer and starts openbox
// there, so that the window can be minimised; the X server's own work (drawing the previews)
// is counted on neither side.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchEnvironment.h"
#include "MedianRange.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* kCamera = "Bench Camera:1234:5678:YUY2/1280x720@30";
constexpr int kWarmUpSeconds = 5;
constexpr int kSettleSeconds = 3;

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// CPU seconds of a process (every thread), or -1 once it is gone.
double cpuSeconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Cores used by the process over the next `seconds`.
double coresOver(pid_t pid, int seconds)
{
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    sleepSeconds(seconds);
    const double after = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return before < 0 || after < 0 ? -1 : (after - before) / wall;
}

using lumi::benchenv::spawn;
using lumi::benchenv::stop;

std::string output(const std::string& command)
{
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) {
            text += buffer;
        }
        pclose(p);
    }
    return text;
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done()) {
            return true;
        }
        sleepSeconds(0.05);
    }
    return done();
}

struct ProgramRound {
    double shown = -1, minimised = -1, tray = -1;
};

// One start of the program in a fresh home: shown, minimised, then closed to the tray.
bool runProgram(const std::string& work, int seconds, ProgramRound& round)
{
    const std::string home = work + "/home", tmp = work + "/tmp", run = work + "/run";
    for (const std::string& d : {home, tmp, run}) {
        mkdir(d.c_str(), 0700);
    }
    const pid_t pid = spawn({LUMI_PROGRAM}, {{"HOME", home},
                                             {"TMPDIR", tmp},
                                             {"XDG_RUNTIME_DIR", run},
                                             {"LUMISCOPE_TEST_CAMERAS", kCamera},
                                             {"LUMISCOPE_SKIP_FIRST_USE_WIZARD", "1"}});
    // The camera's source attached to the mixer: the first frame reached the preview's input.
    const bool ready = waitFor(
        [&] { return !output("grep -l 'nType = 4$' " + tmp + "/LumiscopeV4Log.g3log.*.log 2>/dev/null").empty(); }, 60);
    const std::string window = output("xdotool search --name '^LumiscopeV4$' 2>/dev/null | head -1");
    if (!ready || window.empty()) {
        std::fprintf(stderr, "bench_idle: the program showed no %s within 60 s\n", ready ? "window" : "preview frame");
        stop(pid);
        return false;
    }
    const std::string id = window.substr(0, window.find('\n'));
    sleepSeconds(kWarmUpSeconds);
    round.shown = coresOver(pid, seconds);
    std::system(("xdotool windowminimize " + id).c_str());
    sleepSeconds(kSettleSeconds);
    round.minimised = coresOver(pid, seconds);
    // Back, then closed as the user closes it: the window goes to the tray.
    std::system(("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+F4 >/dev/null 2>&1").c_str());
    const bool hidden =
        waitFor([&] { return output("xdotool search --onlyvisible --name '^LumiscopeV4$' 2>/dev/null").empty(); }, 10);
    if (!hidden) {
        std::fprintf(stderr, "bench_idle: the window did not close to the tray (alt+F4 needs a window manager)\n");
    } else {
        sleepSeconds(kSettleSeconds);
        round.tray = coresOver(pid, seconds);
    }
    stop(pid);
    return true;
}

double runPipeline(int seconds, const std::string& size)
{
    const size_t x = size.find('x');
    const std::string width = size.substr(0, x), height = size.substr(x + 1);
    const std::string description =
        "glvideomixer name=m background=black ! video/x-raw(memory:GLMemory),width=1920,height=1080,framerate=30/1 "
        "! tee name=t "
        "t. ! queue leaky=downstream max-size-buffers=2 ! glcolorscale ! video/x-raw(memory:GLMemory),width="
        + width + ",height=" + height
        + " ! glimagesink sync=false "
          "t. ! queue leaky=downstream max-size-buffers=2 ! glcolorconvert ! gldownload ! video/x-raw,format=BGRA "
          "! fakesink sync=false "
          "lumitestcamerasrc device-index=1000 ! video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1 "
          "! queue leaky=downstream max-size-buffers=2 ! glupload ! glcolorconvert ! m.";
    std::vector<std::string> argv = {"gst-launch-1.0", "-q"};
    std::istringstream words(description);
    for (std::string w; words >> w;) {
        argv.push_back(w);
    }
    const pid_t pid = spawn(argv, {{"LUMISCOPE_TEST_CAMERAS", kCamera}});
    sleepSeconds(kWarmUpSeconds);
    const double cores = coresOver(pid, seconds);
    stop(pid);
    return cores;
}

using lumi::benchenv::loadAverage;

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string previewSize = argc > 3 ? argv[3] : "1092x614";
    if (previewSize.find('x') == std::string::npos) {
        std::fprintf(stderr, "usage: bench_idle [seconds] [rounds] [WIDTHxHEIGHT]\n");
        return 2;
    }
    const bool ownDisplay = !std::getenv("DISPLAY") || !*std::getenv("DISPLAY");
    lumi::benchenv::usePluginFolder();
    lumi::benchenv::PrivateRuntimeFolder runtime;
    lumi::benchenv::PrivateDisplay display;
    pid_t windowManager = -1;
    if (ownDisplay) {
        windowManager = spawn({"openbox"}, {});
        sleepSeconds(1);
    }
    char pattern[] = "/tmp/lumi-idle-XXXXXX";
    const std::string work = mkdtemp(pattern) ? pattern : "/tmp";
    // One plug-in registry for both sides.
    setenv("GST_REGISTRY_1_0", (work + "/registry.bin").c_str(), 1);

    std::printf("bench_idle: %d rounds of %d s, load average %.2f at the start\n", rounds, seconds, loadAverage());
    std::vector<double> shown, minimised, tray, pipeline;
    std::vector<double> shownRatio, minimisedRatio, trayRatio;
    for (int r = 0; r < rounds; ++r) {
        ProgramRound program;
        double peer = -1;
        const std::string roundWork = work + "/r" + std::to_string(r);
        mkdir(roundWork.c_str(), 0700);
        bool ok = true;
        if (r % 2 == 0) {
            ok = runProgram(roundWork, seconds, program);
            peer = runPipeline(seconds, previewSize);
        } else {
            peer = runPipeline(seconds, previewSize);
            ok = runProgram(roundWork, seconds, program);
        }
        if (!ok || peer <= 0) {
            std::fprintf(stderr, "bench_idle: round %d failed (pipeline %.2f cores)\n", r + 1, peer);
            continue;
        }
        std::printf("round %d (%s first): lumiscope shown %.2f, minimised %.2f, tray %.3f cores; pipeline %.2f cores\n",
                    r + 1, r % 2 == 0 ? "lumiscope" : "pipeline", program.shown, program.minimised, program.tray,
                    peer);
        std::fflush(stdout);
        pipeline.push_back(peer);
        shown.push_back(program.shown);
        minimised.push_back(program.minimised);
        shownRatio.push_back(program.shown / peer);
        minimisedRatio.push_back(program.minimised / peer);
        if (program.tray >= 0) {
            tray.push_back(program.tray);
            trayRatio.push_back(program.tray / peer);
        }
    }
    if (windowManager > 0) {
        stop(windowManager);
    }
    std::system(("rm -rf '" + work + "'").c_str());
    if (pipeline.empty()) {
        return 2;
    }
    const Stats p = statsOf(pipeline);
    std::printf("pipeline         median %.2f cores [%.2f..%.2f]\n", p.median, p.low, p.high);
    bool within = true;
    const auto line = [&](const char* name, const std::vector<double>& v, const std::vector<double>& ratios,
                          double target) {
        if (v.empty()) {
            std::printf("%-16s not measured\n", name);
            within = false;
            return;
        }
        const Stats s = statsOf(v), q = statsOf(ratios);
        const bool ok = q.median <= target;
        within = within && ok;
        std::printf("%-16s median %.3f cores [%.3f..%.3f], %.2fx the pipeline [%.2f..%.2f] (target %.1fx: %s)\n",
                    name, s.median, s.low, s.high, q.median, q.low, q.high, target, ok ? "within" : "over");
    };
    line("lumiscope shown", shown, shownRatio, 1.0);
    line("minimised", minimised, minimisedRatio, 0.3);
    line("in the tray", tray, trayRatio, 0.3);
    std::printf("load average %.2f at the end\n", loadAverage());
    return within ? 0 : 1;
}
