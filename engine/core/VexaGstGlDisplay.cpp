/*
 * Answers elements' requests for a GL display from one lazily made display and its context, both
 * guarded by one lock. The two pointers are set together on the first matching request and cleared
 * together on release, so a non-null display implies a context ready to hand out. Calls into
 * elements and the final unrefs happen with the lock free.
 */
#include "VexaGstGlDisplay.h"

#include <gst/gl/gl.h>
#include <mutex>

#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "GlDisplay";

std::mutex g_lock;
GstGLDisplay* g_display = nullptr; // the engine's reference
GstContext* g_context = nullptr;   // carries g_display to the asking elements
} // namespace

bool VexaGstGlDisplay::answerRequest(GstMessage* message)
{
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_NEED_CONTEXT) {
        return false;
    }
    const gchar* type = nullptr;
    if (!gst_message_parse_context_type(message, &type) || g_strcmp0(type, GST_GL_DISPLAY_CONTEXT_TYPE) != 0) {
        return false;
    }
    GstObject* source = GST_MESSAGE_SRC(message);
    if (!source || !GST_IS_ELEMENT(source)) {
        return false;
    }
    GstContext* context = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // A failed open leaves both pointers null, so the next request tries again.
        if (!g_display) {
            g_display = gst_gl_display_new();
            if (!g_display) {
                VEXA_LOG(kTag, LOG_LEVEL_WARNING, "no GL display could be opened; %s opens its own",
                         GST_OBJECT_NAME(source));
                return false;
            }
            // TRUE makes the context persistent: an element keeps it even after going to NULL.
            g_context = gst_context_new(GST_GL_DISPLAY_CONTEXT_TYPE, TRUE);
            gst_context_set_gl_display(g_context, g_display);
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "GL display opened (%s)", G_OBJECT_TYPE_NAME(g_display));
        }
        // This extra reference keeps the context alive if release() runs between the unlock and
        // gst_element_set_context().
        context = gst_context_ref(g_context);
    }
    // Outside the lock: the element takes its own reference to the display here.
    gst_element_set_context(GST_ELEMENT(source), context);
    gst_context_unref(context);
    return true;
}

GstObject* VexaGstGlDisplay::shared()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Referenced under the lock, so release() cannot drop the engine's reference between the check
    // and the ref.
    return g_display ? GST_OBJECT(gst_object_ref(g_display)) : nullptr;
}

void VexaGstGlDisplay::release()
{
    GstRef<GstGLDisplay> display;
    GstRef<GstContext> context;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        display = GstRef<GstGLDisplay>::adopt(g_display);
        context = GstRef<GstContext>::adopt(g_context);
        g_display = nullptr;
        g_context = nullptr;
    }
    // Given back outside the lock, the context before the display.
    context.reset();
}
