// The program's start-up and shut-down in their fixed order (single-instance gate, engine,
// log, identity, language, font, low-specification decision, tray and main window, the
// single-instance server, the event loop, then the exit steps).
#pragma once

namespace lumi::app {

// The whole program; main() returns its result.
int run(int argc, char** argv);

} // namespace lumi::app
