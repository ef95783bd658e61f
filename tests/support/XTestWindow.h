// A plain X client window for capture tests: one solid colour, a title (_NET_WM_NAME and
// WM_NAME) and a class (WM_CLASS), mapped at a position on the test's X server. Resizing and
// moving go through xdotool, as a user's window manager would do it from outside.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

class XTestWindow {
public:
    // colour: 0xRRGGBB on the server's 24-bit TrueColor visual.
    XTestWindow(int x, int y, int width, int height, uint32_t colour, const std::string& title,
                const std::string& owner)
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_window = xcb_generate_id(m_conn);
        // Override-redirect keeps a window manager (where one runs) from moving or framing it.
        const uint32_t values[] = {colour, 1};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_NAME"), utf8, 8,
                            static_cast<uint32_t>(title.size()), title.data());
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.data());
        const std::string wmClass = owner + '\0' + owner + '\0';
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        xcb_map_window(m_conn, m_window);
        sync();
        awaitColour(colour, width, height);
    }
    ~XTestWindow()
    {
        close();
        if (m_conn) {
            xcb_disconnect(m_conn);
        }
    }
    XTestWindow(const XTestWindow&) = delete;
    XTestWindow& operator=(const XTestWindow&) = delete;

    bool ok() const { return m_conn && !xcb_connection_has_error(m_conn) && m_window != 0; }
    uint32_t id() const { return m_window; }

    void close()
    {
        if (m_window && m_conn) {
            xcb_destroy_window(m_conn, m_window);
            sync();
            m_window = 0;
        }
    }

    // Through xdotool, a separate X client.
    bool resize(int width, int height) const
    {
        return run("xdotool windowsize " + std::to_string(m_window) + " " + std::to_string(width) + " "
                   + std::to_string(height));
    }
    bool move(int x, int y) const
    {
        return run("xdotool windowmove " + std::to_string(m_window) + " " + std::to_string(x) + " "
                   + std::to_string(y));
    }

    // Paints the window's background colour anew (after a resize the new area shows it).
    void setColour(uint32_t colour)
    {
        xcb_change_window_attributes(m_conn, m_window, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(m_conn, 0, m_window, 0, 0, 0, 0);
        sync();
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, m_window), nullptr);
        if (geometry) {
            awaitColour(colour, geometry->width, geometry->height);
            std::free(geometry);
        }
    }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // A round trip: everything sent before has been processed by the server.
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    // The background is painted when the server exposes the window: waits until the window's
    // centre shows the colour (at most a few seconds; a window another one covers may never
    // show it, and the test then goes on as it is).
    void awaitColour(uint32_t colour, int width, int height)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                m_conn,
                xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, static_cast<int16_t>(width / 2),
                              static_cast<int16_t>(height / 2), 1, 1, ~0u),
                nullptr);
            bool shown = false;
            if (image && xcb_get_image_data_length(image) >= 4) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, xcb_get_image_data(image), 4);
                shown = (pixel & 0xFFFFFFu) == (colour & 0xFFFFFFu);
            }
            std::free(image);
            if (shown) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
    }

    xcb_connection_t* m_conn = nullptr;
    uint32_t m_window = 0;
};
