/* "lumitsfilesrc": plays an MPEG transport stream file the way a capture card that delivers a
 * transport stream sends it: live, packets going out at the pace of the stream's own clock
 * references (PCR), each buffer stamped with the running time it leaves at. The test cameras
 * of lumitestcameraprovider in transport-stream modes are made of it. */
#pragma once

#include <gst/base/gstpushsrc.h>

G_BEGIN_DECLS

#define LUMI_TYPE_TS_FILE_SRC (lumi_ts_file_src_get_type())
G_DECLARE_FINAL_TYPE(LumiTsFileSrc, lumi_ts_file_src, LUMI, TS_FILE_SRC, GstPushSrc)

gboolean lumi_register_tsfilesrc(GstPlugin* plugin);

G_END_DECLS
