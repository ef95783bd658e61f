// How soon a turn shows: the time from the request of a turn to the first correctly turned
// picture on the screen, for lumiscope and for a plain GStreamer pipeline on the same camera.
//
//   lumiscope   one 1280x720 test camera (MJPEG) filling the output; the turn is asked of its control
//               server ("setFlipRotate" "right"/"left", as the rotate popup's buttons do); the
//               picture is read from its preview window
//   pipeline    in this process: test camera 1280x720 MJPEG -> decode, upload, convert -> glvideoflip ->
//               GL mixer at 1920x1080 -> glimagesink in a window of the preview's size (1092x614);
//               the turn sets the flip's "method" and the mixer pad's box at once, as an
//               application would
//
// Each cycle turns right twice and left twice (upright -> quarter -> half -> quarter -> upright);
// after each request a few points of the shown picture are read until they show the new
// orientation (the seven colour bars where the turned picture puts them; beside a quarter-turned
// picture, black). A side's first cycle is a warm-up and is not counted. Rounds alternate which
// side runs first. Prints every turn, then per kind of turn the median and range of both sides;
// exits 1 when a median of lumiscope is over 500 ms, 2 when a side could not be measured.
//
//   build/bench/bin/bench_rotate [rounds, default 2] [measured cycles per round, default 3]
//
// Without DISPLAY it runs on a private Xvfb with Mesa's software renderer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include "BenchEnvironment.h"
#include "GstLaunch.h"
#include "MedianRange.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* kCamera = "Bench Camera:1234:5678:JPEG/1280x720@30";
constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
constexpr int kPreviewWidth = 1092;
constexpr int kPreviewHeight = 614;
constexpr double kTurnTimeoutSeconds = 20;
constexpr double kSettleSeconds = 1.0;
constexpr double kGoalMs = 500;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

bool waitFor(const std::function<bool()>& done, double seconds, double step = 0.05)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done()) {
            return true;
        }
        sleepSeconds(step);
    }
    return done();
}

// --- What the picture shows -----------------------------------------------------------------

// The orientation of the camera's picture in the output: 0 upright, 1 a quarter clockwise
// (fitted into the output's height, centred), 2 upside down.
enum Orientation { kUpright = 0, kQuarter = 1, kHalf = 2, kNone = -1 };

struct Rgb {
    int r, g, b;
};
// The top row of the colour bars: white, yellow, cyan, green, magenta, red, blue.
const Rgb kBars[7] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                      {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};

bool near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 60 && std::abs(a.g - b.g) <= 60 && std::abs(a.b - b.b) <= 60;
}

bool black(Rgb a)
{
    return a.r < 40 && a.g < 40 && a.b < 40;
}

// The points read (shares of the output), in order: the bars upright (their top part, at 0.2 of
// the height), turned a quarter clockwise (the bars' top becomes the right side: at 0.8 of the
// turned picture's width, from top to bottom), upside down (at 0.8 of the height, blue on the
// left); then two points beside the quarter-turned picture.
struct Points {
    std::vector<std::pair<double, double>> at;
    Points()
    {
        const double turned = double(kOutputHeight) * kOutputHeight / kOutputWidth / kOutputWidth;
        const double left = (1.0 - turned) / 2;
        for (int i = 0; i < 7; ++i) {
            at.emplace_back((i + 0.5) / 7, 0.2);
        }
        for (int i = 0; i < 7; ++i) {
            at.emplace_back(left + 0.8 * turned, (i + 0.5) / 7);
        }
        for (int i = 0; i < 7; ++i) {
            at.emplace_back(1.0 - (i + 0.5) / 7, 0.8);
        }
        at.emplace_back(0.15, 0.5);
        at.emplace_back(0.85, 0.5);
    }
};

Orientation classify(const std::vector<Rgb>& c)
{
    const auto bars = [&](int first) {
        for (int i = 0; i < 7; ++i) {
            if (!near(c[first + i], kBars[i])) {
                return false;
            }
        }
        return true;
    };
    if (bars(7) && black(c[21]) && black(c[22])) {
        return kQuarter;
    }
    if (bars(0)) {
        return kUpright;
    }
    if (bars(14)) {
        return kHalf;
    }
    return kNone;
}

// Reads the points from a window showing the output fitted into it.
class ScreenReader {
public:
    ScreenReader(Display* display, Window window, int width, int height) : display_(display), window_(window)
    {
        // The output, fitted into the window and centred.
        const double scale = std::min(double(width) / kOutputWidth, double(height) / kOutputHeight);
        const double w = kOutputWidth * scale, h = kOutputHeight * scale;
        const double x0 = (width - w) / 2, y0 = (height - h) / 2;
        for (const auto& p : Points().at) {
            pixels_.emplace_back(int(x0 + p.first * w), int(y0 + p.second * h));
        }
    }
    std::vector<Rgb> read() const
    {
        std::vector<Rgb> out;
        for (const auto& p : pixels_) {
            XImage* image = XGetImage(display_, window_, p.first, p.second, 1, 1, AllPlanes, ZPixmap);
            if (!image) {
                out.push_back({-255, -255, -255});
                continue;
            }
            const unsigned long v = XGetPixel(image, 0, 0);
            out.push_back({int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)});
            XDestroyImage(image);
        }
        return out;
    }
    Orientation orientation() const { return classify(read()); }

private:
    Display* display_;
    Window window_;
    std::vector<std::pair<int, int>> pixels_;
};

// Milliseconds from `request` (called at the start) to the first reading that shows `wanted`;
// -1 when none came in time.
double timeTurn(const ScreenReader& reader, Orientation wanted, const std::function<bool()>& request)
{
    const auto start = Clock::now();
    if (!request()) {
        return -1;
    }
    while (msSince(start) < kTurnTimeoutSeconds * 1000) {
        if (reader.orientation() == wanted) {
            return msSince(start);
        }
        sleepSeconds(0.002);
    }
    return -1;
}

// The turns of a cycle: the request's direction, the orientation it leads to, the label.
struct Turn {
    bool right;
    Orientation after;
    const char* label;
};
const Turn kCycle[4] = {{true, kQuarter, "upright -> quarter"},
                        {true, kHalf, "quarter -> half"},
                        {false, kQuarter, "half -> quarter"},
                        {false, kUpright, "quarter -> upright"}};

using Samples = std::map<int, std::vector<double>>; // turn index -> milliseconds

// Runs warm-up and measured cycles; false when a turn did not show.
bool runCycles(const char* side, const ScreenReader& reader, int cycles, Samples& samples,
               const std::function<bool(const Turn&)>& request)
{
    for (int c = 0; c <= cycles; ++c) {
        for (int t = 0; t < 4; ++t) {
            const Turn& turn = kCycle[t];
            const double ms = timeTurn(reader, turn.after, [&] { return request(turn); });
            if (ms < 0) {
                std::fprintf(stderr, "bench_rotate: %s: no %s picture within %.0f s\n", side, turn.label,
                             kTurnTimeoutSeconds);
                return false;
            }
            if (c > 0) {
                samples[t].push_back(ms);
                std::printf("  %-9s %-20s %7.0f ms\n", side, turn.label, ms);
                std::fflush(stdout);
            }
            sleepSeconds(kSettleSeconds);
        }
    }
    return true;
}

// --- X windows --------------------------------------------------------------------------------

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

void descendants(Display* display, Window window, std::vector<Window>& out)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        descendants(display, children[i], out);
    }
    if (children) {
        XFree(children);
    }
}

// The program's preview: the video sink's window ("OpenGL renderer") inside its main window.
bool findPreview(Display* display, Window& preview, int& width, int& height)
{
    std::vector<Window> all;
    descendants(display, DefaultRootWindow(display), all);
    for (Window top : all) {
        if (windowName(display, top) != "LumiscopeV4") {
            continue;
        }
        std::vector<Window> inside;
        descendants(display, top, inside);
        for (Window w : inside) {
            XWindowAttributes a;
            if (windowName(display, w) == "OpenGL renderer" && XGetWindowAttributes(display, w, &a)
                && a.map_state == IsViewable && a.width >= 320 && a.height >= 180) {
                preview = w;
                width = a.width;
                height = a.height;
                return true;
            }
        }
    }
    return false;
}

// --- The program and its control server --------------------------------------------------------

using lumi::benchenv::spawn;
using lumi::benchenv::stop;

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

// A WebSocket client of the program's control server: one request at a time, answered before
// the next.
class ControlClient {
public:
    ~ControlClient()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool connectTo(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        const std::string hello = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                                  + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!sendAll(hello)) {
            return false;
        }
        std::string answer;
        while (answer.find("\r\n\r\n") == std::string::npos) {
            char c;
            if (!readSome(&c, 1, 5000)) {
                return false;
            }
            answer += c;
        }
        return answer.find(" 101 ") != std::string::npos;
    }
    // Sends one request and waits for its reply; answers the reply's text ("" on failure).
    std::string request(const std::string& json)
    {
        std::string frame;
        frame += char(0x81); // final text frame
        const size_t n = json.size();
        if (n < 126) {
            frame += char(0x80 | n);
        } else {
            frame += char(0x80 | 126);
            frame += char((n >> 8) & 0xff);
            frame += char(n & 0xff);
        }
        std::random_device random;
        unsigned char mask[4];
        for (unsigned char& m : mask) {
            m = static_cast<unsigned char>(random());
        }
        frame.append(reinterpret_cast<char*>(mask), 4);
        for (size_t i = 0; i < n; ++i) {
            frame += char(json[i] ^ mask[i % 4]);
        }
        if (!sendAll(frame)) {
            return {};
        }
        return reply();
    }
    // The next text frame from the server ("" on failure).
    std::string reply()
    {
        unsigned char head[2];
        if (!readSome(reinterpret_cast<char*>(head), 2, 30000)) {
            return {};
        }
        size_t n = head[1] & 0x7f;
        if (n == 126) {
            unsigned char more[2];
            if (!readSome(reinterpret_cast<char*>(more), 2, 5000)) {
                return {};
            }
            n = (size_t(more[0]) << 8) | more[1];
        } else if (n == 127) {
            unsigned char more[8];
            if (!readSome(reinterpret_cast<char*>(more), 8, 5000)) {
                return {};
            }
            n = 0;
            for (unsigned char b : more) {
                n = (n << 8) | b;
            }
        }
        std::string text(n, '\0');
        if (n > 0 && !readSome(text.data(), n, 5000)) {
            return {};
        }
        return text;
    }

private:
    bool sendAll(const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += size_t(n);
        }
        return true;
    }
    bool readSome(char* into, size_t n, int timeoutMs)
    {
        size_t got = 0;
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) {
                return false;
            }
            const ssize_t r = recv(fd_, into + got, n - got, 0);
            if (r <= 0) {
                return false;
            }
            got += size_t(r);
        }
        return true;
    }
    int fd_ = -1;
};

// One start of the program in a fresh home: its preview found, its picture upright, cycles of
// turns asked of its control server.
bool runProgram(Display* display, const std::string& work, int cycles, Samples& samples)
{
    const std::string home = work + "/home", tmp = work + "/tmp", run = work + "/run";
    for (const std::string& d : {home, tmp, run}) {
        mkdir(d.c_str(), 0700);
    }
    const int port = freePort();
    const pid_t pid = spawn({LUMI_PROGRAM}, {{"HOME", home},
                                             {"TMPDIR", tmp},
                                             {"XDG_RUNTIME_DIR", run},
                                             {"LUMISCOPE_TEST_CAMERAS", kCamera},
                                             {"LUMISCOPE_SKIP_FIRST_USE_WIZARD", "1"},
                                             {"LUMISCOPE_CONTROL_PORT", std::to_string(port)}});
    Window preview = 0;
    int width = 0, height = 0;
    bool ok = waitFor([&] { return findPreview(display, preview, width, height); }, 60, 0.2);
    if (!ok) {
        std::fprintf(stderr, "bench_rotate: the program showed no preview within 60 s\n");
        stop(pid);
        return false;
    }
    ScreenReader reader(display, preview, width, height);
    if (!waitFor([&] { return reader.orientation() == kUpright; }, 60, 0.1)) {
        std::fprintf(stderr, "bench_rotate: the program's preview (%dx%d) did not show the upright camera within 60 s\n",
                     width, height);
        stop(pid);
        return false;
    }
    ControlClient client;
    if (!waitFor([&] { return client.connectTo(port); }, 30, 0.2)) {
        std::fprintf(stderr, "bench_rotate: no control server on port %d\n", port);
        stop(pid);
        return false;
    }
    int id = 0;
    ok = runCycles("lumiscope", reader, cycles, samples, [&](const Turn& turn) {
        const std::string json = std::string("{\"request-type\":\"setFlipRotate\",\"action\":\"")
                                 + (turn.right ? "right" : "left") + "\",\"message-id\":\"" + std::to_string(++id)
                                 + "\"}";
        const std::string reply = client.request(json);
        if (reply.find("\"ok\"") == std::string::npos) {
            std::fprintf(stderr, "bench_rotate: the control server answered %s\n", reply.c_str());
            return false;
        }
        return true;
    });
    stop(pid);
    return ok;
}

// --- The pipeline ------------------------------------------------------------------------------

bool runPipeline(Display* display, int cycles, Samples& samples)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kPreviewWidth, kPreviewHeight,
                                              0, 0, 0);
    XStoreName(display, window, "bench_rotate pipeline");
    XMapRaised(display, window);
    XSync(display, False);
    GstElement* pipeline = lumi::bench::launchPipeline(
        "glvideomixer name=m background=black sink_0::xpos=0 sink_0::ypos=0 sink_0::width=1920 sink_0::height=1080 "
        "! video/x-raw(memory:GLMemory),width=1920,height=1080,framerate=30/1 ! glimagesink name=sink sync=false "
        "lumitestcamerasrc device-index=1000 ! image/jpeg,width=1280,height=720,framerate=30/1 ! jpegdec "
        "! queue leaky=downstream max-size-buffers=2 ! glupload ! glcolorconvert ! glvideoflip name=flip method=0 ! m.",
        "bench_rotate: the pipeline was not built");
    if (!pipeline) {
        XDestroyWindow(display, window);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstElement* flip = gst_bin_get_by_name(GST_BIN(pipeline), "flip");
    GstElement* mixer = gst_bin_get_by_name(GST_BIN(pipeline), "m");
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), window);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstPad* pad = gst_element_get_static_pad(mixer, "sink_0");
    ScreenReader reader(display, window, kPreviewWidth, kPreviewHeight);
    bool ok = pad && waitFor([&] { return reader.orientation() == kUpright; }, 60, 0.1);
    if (!ok) {
        std::fprintf(stderr, "bench_rotate: the pipeline did not show the upright camera within 60 s\n");
    } else {
        const int turnedWidth = kOutputHeight * kOutputHeight / kOutputWidth;
        int method = 0;
        ok = runCycles("pipeline", reader, cycles, samples, [&](const Turn& turn) {
            method = (method + (turn.right ? 1 : 3)) % 4;
            g_object_set(flip, "method", method, nullptr);
            if (method % 2) {
                g_object_set(pad, "xpos", (kOutputWidth - turnedWidth) / 2, "ypos", 0, "width", turnedWidth, "height",
                             kOutputHeight, nullptr);
            } else {
                g_object_set(pad, "xpos", 0, "ypos", 0, "width", kOutputWidth, "height", kOutputHeight, nullptr);
            }
            return true;
        });
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (pad) {
        gst_object_unref(pad);
    }
    gst_object_unref(mixer);
    gst_object_unref(flip);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    XDestroyWindow(display, window);
    XSync(display, False);
    return ok;
}

using lumi::benchenv::loadAverage;

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int cycles = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    lumi::benchenv::usePluginFolder();
    lumi::benchenv::PrivateRuntimeFolder runtime;
    lumi::benchenv::PrivateDisplay privateDisplay;
    char pattern[] = "/tmp/lumi-rotate-XXXXXX";
    const std::string work = mkdtemp(pattern) ? pattern : "/tmp";
    // One plug-in registry for both sides; the test camera for the pipeline in this process.
    setenv("GST_REGISTRY_1_0", (work + "/registry.bin").c_str(), 1);
    setenv("LUMISCOPE_TEST_CAMERAS", kCamera, 1);
    gst_init(&argc, &argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_rotate: no X display\n");
        return 2;
    }

    std::printf("bench_rotate: %d rounds of %d measured cycles per side, load average %.2f at the start\n", rounds,
                cycles, loadAverage());
    Samples program, pipeline;
    bool measured = true;
    for (int r = 0; r < rounds; ++r) {
        const std::string roundWork = work + "/r" + std::to_string(r);
        mkdir(roundWork.c_str(), 0700);
        std::printf("round %d (%s first)\n", r + 1, r % 2 == 0 ? "lumiscope" : "pipeline");
        for (int side = 0; side < 2; ++side) {
            const bool programSide = (side == 0) == (r % 2 == 0);
            const bool ok = programSide ? runProgram(display, roundWork, cycles, program)
                                        : runPipeline(display, cycles, pipeline);
            measured = measured && ok;
        }
    }
    XCloseDisplay(display);
    std::system(("rm -rf '" + work + "'").c_str());

    bool within = true;
    std::printf("%-20s %-32s %-32s\n", "turn", "lumiscope median [range] ms", "pipeline median [range] ms");
    for (int t = 0; t < 4; ++t) {
        char ours[64] = "not measured", theirs[64] = "not measured";
        if (!program[t].empty()) {
            const Stats s = statsOf(program[t]);
            std::snprintf(ours, sizeof ours, "%.0f [%.0f..%.0f] (n=%zu)", s.median, s.low, s.high, program[t].size());
            within = within && s.median <= kGoalMs;
        } else {
            within = false;
        }
        if (!pipeline[t].empty()) {
            const Stats s = statsOf(pipeline[t]);
            std::snprintf(theirs, sizeof theirs, "%.0f [%.0f..%.0f] (n=%zu)", s.median, s.low, s.high,
                          pipeline[t].size());
        }
        std::printf("%-20s %-32s %-32s\n", kCycle[t].label, ours, theirs);
    }
    std::printf("goal: every lumiscope median at most %.0f ms: %s; load average %.2f at the end\n", kGoalMs,
                within ? "within" : "over", loadAverage());
    if (!measured) {
        return 2;
    }
    return within ? 0 : 1;
}
