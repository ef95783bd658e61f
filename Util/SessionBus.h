// The desktop session's message bus, as the program sees it at start-up.
//
// Without a session (no DBUS_SESSION_BUS_ADDRESS: a private X server, a remote X client) the
// D-Bus library starts a bus of its own for the X display (dbus-launch) the first time anything
// asks for one (the toolkit's accessibility bridge and tray do as the window appears), and the
// asker waits for it; the bus stays behind after the program. Such a bus has no tray watcher,
// no accessibility registry and no secret service anyone could unlock, so the program marks the
// session bus as absent instead ("disabled:", which every D-Bus client refuses at once).
#pragma once

namespace lumi {

// Marks the session bus absent when no address is set; call before the application object.
void disableSessionBusAutolaunch();

// True when a session bus address is set and not marked absent.
bool hasSessionBus();

} // namespace lumi
