// The GL display connection that every graph of the process shares.
//
// Left to themselves, a pipeline's GL elements open a display connection of their own, and the
// system's GL libraries keep part of each connection's memory for good (frame-buffer
// configuration records, the renderer's per-connection state): graphs started and stopped in
// turn would grow the process with every start. So the graph's bus answers its elements' request
// for a GL display (the need-context message) with one display, made at the first request and
// kept until engine shutdown. Every branch of a graph, the outputs added while it runs included,
// asks the same way and gets the same display, so GL memory passes between them as before.
//
// Lifetime: the engine holds one reference, and every element holds its own; release() (engine
// shutdown) drops the engine's, so a display still used by a running graph's elements stays
// open until the last of them lets it go.
#pragma once

#include <gst/gst.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstGlDisplay {
public:
    VexaGstGlDisplay() = delete;

    // Gives the element that posted a request for a GL display the shared display (made now
    // when there is none). True when the request was answered; false for any other message, or
    // when no display could be made (the element then makes its own, as without this).
    static bool answerRequest(GstMessage* message);

    // The shared display as a GstGLDisplay (a new reference, or null when none was made yet).
    static GstObject* shared();

    // Drops the engine's reference (engine shutdown). A later request makes a new display.
    static void release();
};
