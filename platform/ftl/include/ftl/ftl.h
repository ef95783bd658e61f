/* The FTL ingest client stand-in: what the ftlpublish plug-in calls. Plain C interface; every
 * call is safe from any thread for one handle, except create and destroy. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    FTL_SUCCESS = 0,
    FTL_NOT_INITIALIZED = 1,
    FTL_MALLOC_FAILURE = 2,
    FTL_BAD_OR_INVALID_STREAM_KEY = 3,
    FTL_UNKNOWN_INGEST = 4,
    FTL_CONNECT_ERROR = 5,
    FTL_HANDSHAKE_REFUSED = 6,
    FTL_NOT_CONNECTED = 7,
    FTL_ALREADY_CONNECTED = 8,
    FTL_BAD_REQUEST = 9,
    /* ftl_ingest_get_status: no message within the time given. */
    FTL_STATUS_TIMEOUT = 21,
} ftl_status_t;

typedef enum { FTL_VIDEO_NULL = 0, FTL_VIDEO_VP8 = 1, FTL_VIDEO_H264 = 2 } ftl_video_codec_t;
typedef enum { FTL_AUDIO_NULL = 0, FTL_AUDIO_OPUS = 1, FTL_AUDIO_AAC = 2 } ftl_audio_codec_t;
typedef enum { FTL_AUDIO_DATA = 0, FTL_VIDEO_DATA = 1 } ftl_media_type_t;

typedef enum {
    FTL_STATUS_NONE = 0,
    FTL_STATUS_LOG = 1,
    FTL_STATUS_EVENT = 2,
    FTL_STATUS_VIDEO_PACKETS = 3,
    FTL_STATUS_VIDEO_PACKETS_INSTANT = 4,
    FTL_STATUS_AUDIO_PACKETS = 5,
    FTL_STATUS_VIDEO = 6,
} ftl_status_types_t;

typedef enum {
    FTL_STATUS_EVENT_TYPE_UNKNOWN = 0,
    FTL_STATUS_EVENT_TYPE_CONNECTED = 1,
    FTL_STATUS_EVENT_TYPE_DISCONNECTED = 2,
    FTL_STATUS_EVENT_TYPE_DESTROYED = 3,
} ftl_status_event_types_t;

typedef enum {
    FTL_STATUS_EVENT_REASON_NONE = 0,
    FTL_STATUS_EVENT_REASON_NO_MEDIA = 1,
    FTL_STATUS_EVENT_REASON_API_REQUEST = 2,
    FTL_STATUS_EVENT_REASON_UNKNOWN = 3,
} ftl_status_event_reasons_t;

typedef struct {
    ftl_status_event_types_t type;
    ftl_status_event_reasons_t reason;
    ftl_status_t error_code;
} ftl_status_event_msg_t;

typedef struct {
    int64_t period; /* ms */
    int64_t bytes_sent;
    int64_t frames_queued;
    int64_t frames_sent;
    int queue_fullness; /* percent of the send queue in use */
    int max_frame_size;
} ftl_video_frame_stats_msg_t;

typedef struct {
    ftl_status_types_t type;
    union {
        ftl_status_event_msg_t event;
        ftl_video_frame_stats_msg_t video_stats;
    } msg;
} ftl_status_msg_t;

typedef struct {
    void* priv;
} ftl_handle_t;

typedef struct {
    char* ingest_hostname;
    char* stream_key;
    ftl_video_codec_t video_codec;
    ftl_audio_codec_t audio_codec;
    int peak_kbps;
    int fps_num;
    int fps_den;
    const char* vendor_name;
    const char* vendor_version;
} ftl_ingest_params_t;

ftl_status_t ftl_init(void);
ftl_status_t ftl_ingest_create(ftl_handle_t* handle, ftl_ingest_params_t* params);
ftl_status_t ftl_ingest_connect(ftl_handle_t* handle);
/* Waits up to `ms` for the next status message. */
ftl_status_t ftl_ingest_get_status(ftl_handle_t* handle, ftl_status_msg_t* msg, int ms);
/* Sends one NAL unit (video, without start code) or one Opus packet; the bytes sent (0 while
 * not connected). */
int ftl_ingest_send_media_dts(ftl_handle_t* handle, ftl_media_type_t type, int64_t dts_usec, uint8_t* data, int32_t len,
                              int end_of_frame);
ftl_status_t ftl_ingest_disconnect(ftl_handle_t* handle);
ftl_status_t ftl_ingest_destroy(ftl_handle_t* handle);

#ifdef __cplusplus
}
#endif
