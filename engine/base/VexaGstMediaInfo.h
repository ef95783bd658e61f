// What a media file or stream holds: its container kind, its duration and one record per video
// and audio track. Media sources keep one for the stream they receive; graphs copy it out to
// callers by assignment. MediaParser fills one for a file with GStreamer's discoverer.
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "VexaGstSourceTypes.h"
#include "mediaforge_export.h"

typedef struct _GstDiscoverer GstDiscoverer;
typedef struct _GstDiscovererInfo GstDiscovererInfo;
typedef struct _GstDiscovererStreamInfo GstDiscovererStreamInfo;

enum PARSE_MEDIA_STATUS { PARSE_MEDIA_STATUS_OK = 0, PARSE_MEDIA_STATUS_FAILED = 1 };
Q_DECLARE_METATYPE(PARSE_MEDIA_STATUS)

class MEDIAFORGE_EXPORT VexaGstVideoTrack {
public:
    MEDIA_CODEC codec = MEDIA_CODEC_NONE;
    int width = 0;
    int height = 0;
    int bitrate = 0;
};

class MEDIAFORGE_EXPORT VexaGstAudioTrack {
public:
    MEDIA_CODEC codec = MEDIA_CODEC_NONE;
    int bitrate = 0;
};

class MEDIAFORGE_EXPORT VexaGstMediaInfo {
public:
    VexaGstMediaInfo() = default;
    VexaGstMediaInfo(const VexaGstMediaInfo& other);
    ~VexaGstMediaInfo();
    // A full copy: container kind, duration and a new copy of every track, in order.
    VexaGstMediaInfo& operator=(const VexaGstMediaInfo& other);

    int getVideoTrackCount() const { return m_videoTracks.size(); }
    int getAudioTrackCount() const { return m_audioTracks.size(); }
    // The track at that index, still owned by the record; null outside the list.
    VexaGstVideoTrack* getVideoTrack(int index) const;
    VexaGstAudioTrack* getAudioTrack(int index) const;
    // Takes ownership of the track.
    void addVideoTrack(VexaGstVideoTrack* track) { m_videoTracks.append(track); }
    void addAudioTrack(VexaGstAudioTrack* track) { m_audioTracks.append(track); }
    // Deletes every track; format and duration stay.
    void clear();

    MEDIA_FORMAT format = MEDIA_FORMAT_UNKNOWN;
    // Milliseconds (0 when unknown).
    int duration = 0;

private:
    QList<VexaGstVideoTrack*> m_videoTracks;
    QList<VexaGstAudioTrack*> m_audioTracks;
};

class MEDIAFORGE_EXPORT MediaParser : public QObject {
    Q_OBJECT
public:
    MediaParser();
    ~MediaParser() override;
    MediaParser(const MediaParser&) = delete;
    MediaParser& operator=(const MediaParser&) = delete;

    // Starts discovery of one file; true means mediaParsed follows once, false that nothing
    // was started.
    bool parse(int id, QString path);
    // The result of a successful discovery (owned by the parser), else null.
    VexaGstMediaInfo* getMediaInfo() const { return m_mediaInfo; }

    static MEDIA_FORMAT getMediaFormatByString(const char* text);
    static MEDIA_CODEC getMediaCodecByString(const char* text);
    static MEDIA_FORMAT getContainerFormat(GstDiscovererInfo* info);
    static bool parseStreamInfo(GstDiscovererInfo* info, VexaGstMediaInfo* mediaInfo);
    static void parseVideoStream(GstDiscovererStreamInfo* stream, VexaGstMediaInfo* mediaInfo);
    static void parseAudioStream(GstDiscovererStreamInfo* stream, VexaGstMediaInfo* mediaInfo);

Q_SIGNALS:
    void mediaParsed(PARSE_MEDIA_STATUS status, int id);

private:
    static void onDiscovered(GstDiscoverer* discoverer, GstDiscovererInfo* info, GError* error, MediaParser* parser);
    static void onFinished(GstDiscoverer* discoverer, MediaParser* parser);

    GstDiscoverer* m_discoverer = nullptr;
    VexaGstMediaInfo* m_mediaInfo = nullptr;
    PARSE_MEDIA_STATUS m_status = PARSE_MEDIA_STATUS_FAILED;
    int m_id = -1;
};
