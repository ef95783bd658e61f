// The screen capture kit of this platform: lists the capturable windows and monitors of the X
// display and captures one of them on a timer thread, handing every picture (4-byte pixels in
// blue, green, red, alpha order) to a callback. Windows come from the window manager's client
// list, or the viewable top-level windows where no window manager runs; monitors from RandR;
// pictures are read through shared memory (MIT-SHM) where the server offers it. With the
// server's DAMAGE and XFixes extensions too, a picture reads again only the rows that changed
// since the one before and says which rectangles those are; without them every picture is
// read whole (each fallback reported once through the log handler).
//
//   startWindowCapture / startMonitorCapture
//        └─ capture thread: own X connection ─ chooser (what to capture) ─ every interval:
//             size check ─ changed region ─ grab (changed rows, or whole) ─ FrameCallback(picture)
//             ...  target gone ─ LostCallback, end
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screencapture {

// The longest title or owner name the kit reports, in bytes of UTF-8 (cut at a character).
constexpr size_t kMaxTextBytes = 127;

struct Window {
    uint32_t id = 0;
    int x = 0; // position on the root window
    int y = 0;
    int width = 0;
    int height = 0;
    std::string title; // UTF-8
    std::string owner; // the application's name (the window's class), UTF-8
};

struct Monitor {
    int id = 0;    // stable while the monitor exists (the RandR monitor's name atom)
    int index = 0; // position in the list
    std::string name;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    float scaling = 1.0F;
};

// A rectangle of a picture, in its pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One captured picture; valid only during the callback. `data` always holds the whole current
// picture; `changed` lists where it differs from the previous picture of the same capture
// (the whole picture for the first one and after a change of size or place; empty when
// nothing changed).
struct Image {
    int width = 0;
    int height = 0;
    const uint8_t* data = nullptr; // first row
    int rowStride = 0;             // bytes from one row to the next
    std::vector<Rect> changed;
};

using WindowChooser = std::function<std::vector<Window>()>;
using MonitorChooser = std::function<std::vector<Monitor>()>;
using FrameCallback = std::function<void(const Image&)>;
// The captured window was closed or the monitor removed; no picture follows.
using LostCallback = std::function<void()>;

// Where the kit reports a fallback (no shared memory, no damage tracking): once per process
// each. Nothing is reported without a handler.
using LogHandler = std::function<void(const std::string&)>;
void setLogHandler(LogHandler handler);

std::vector<Window> listWindows();
std::vector<Monitor> listMonitors();

// A running capture. Releasing the last reference ends it (the thread is joined).
class CaptureManager {
public:
    virtual ~CaptureManager() = default;
    virtual void setFrameInterval(std::chrono::milliseconds interval) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

std::shared_ptr<CaptureManager> startWindowCapture(WindowChooser chooser, FrameCallback onFrame, LostCallback onLost);
std::shared_ptr<CaptureManager> startMonitorCapture(MonitorChooser chooser, FrameCallback onFrame, LostCallback onLost);

// The longest prefix of `text` of at most `maxBytes` bytes that does not split a character.
std::string cutUtf8(const std::string& text, size_t maxBytes);

} // namespace screencapture
