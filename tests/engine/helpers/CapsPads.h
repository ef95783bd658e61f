// Pads with given current caps, for the caps and pad helpers.
#pragma once

#include <gst/gst.h>

namespace lumi::test {

// A new active source pad whose current caps are the caps of the text (null text: no caps).
inline GstPad* padWithCaps(const char* capsText)
{
    GstPad* pad = gst_pad_new("src", GST_PAD_SRC);
    gst_object_ref_sink(pad);
    gst_pad_set_active(pad, TRUE);
    if (capsText) {
        gst_pad_store_sticky_event(pad, gst_event_new_stream_start("test"));
        GstCaps* caps = gst_caps_from_string(capsText);
        gst_pad_store_sticky_event(pad, gst_event_new_caps(caps));
        gst_caps_unref(caps);
    }
    return pad;
}

inline void releasePad(GstPad* pad)
{
    gst_pad_set_active(pad, FALSE);
    gst_object_unref(pad);
}

} // namespace lumi::test
