// Writes the settings files ("config.ini") on a thread of their own, so that a change of a
// setting costs the thread that makes it (the GUI thread, the scene manager's) no disk write.
//
// A store changes its handles in memory (every handle on one file shares one image of it) and
// asks for a write. The writer waits a short moment for more changes, then writes the file once
// through a handle of its own, with the checks of every write (GuardedSettings.h): QSettings
// saves to a new file that replaces the old one, so a reader never sees half a file.
//
//   store setter ─ setValue (memory) ─ requestSettingsWrite ─┐
//   store setter ─ setValue (memory) ─ requestSettingsWrite ─┼─> writer thread: wait, one sync
//   flushSettingsWrites (end of the program, readers of the bytes) ─> waits for that sync
//
// Nothing asked for is lost: the program flushes at its end, and the writer flushes what is
// still pending when the process exits.
#pragma once

#include <QString>

namespace lumi {

// Asks for the pending changes of the settings file `fileName` to be written soon (within
// kSettingsWriteDelayMs). Never waits on the disk.
void requestSettingsWrite(const QString& fileName);

// Gets the writer ready for `fileName`; a store calls it as it opens a handle on the file.
void prepareSettingsWrites(const QString& fileName);

// Writes at once every change asked for before the call and returns when it is on disk. True
// when every such write succeeded (a failure is logged by the write itself).
bool flushSettingsWrites();

// How long the writer gathers changes after the first one it is asked to write.
constexpr int kSettingsWriteDelayMs = 250;

} // namespace lumi
