/* vexaaudiodelay: an audio delay line whose integer "delay" (milliseconds, 0 to 1000) can be
 * changed while playing. One static "sink" and one static "src" pad. */
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define GST_TYPE_VEXA_AUDIO_DELAY (gst_vexa_audio_delay_get_type())
G_DECLARE_FINAL_TYPE(GstVexaAudioDelay, gst_vexa_audio_delay, GST, VEXA_AUDIO_DELAY, GstBaseTransform)

gboolean lumi_register_vexaaudiodelay(GstPlugin* plugin);

G_END_DECLS
