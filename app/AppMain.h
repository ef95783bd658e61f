// The program's start-up and shut-down in their fixed order (single-instance gate, engine,
// log, identity, language, font, low-specification decision, tray and main window, the
// single-instance server, the event loop, then the exit steps).
#pragma once

namespace lumi::app {

// The whole program; main() returns its result.
int run(int argc, char** argv);

// The exit steps, once the event loop has ended and while the application object still
// exists: no virtual camera client can start a graph again, and the graph stops. The engine is
// never uninitialised, so its threads live on until the process ends; a graph left running
// kept its GL threads drawing (compiling shaders in the software renderer) while the libraries'
// globals were torn down at exit, and the process crashed there. Whatever ends the event loop
// of a program built on the main window calls this before the application object goes.
void endRun();

} // namespace lumi::app
