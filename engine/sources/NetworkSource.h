// A network stream given by its URL as an input of the graph (SOURCE_TYPE 32). No media check:
// when attached, the stream is decoded by a UriDecodePipeline started with auto play, and each
// decoded stream joins the graph through UriMediaSource. Readiness is reported once per attach
// (ready signal or the add callback); the end of the stream, or an error after it started, is
// reported by streamEnded. Only network schemes are taken (http, https, rtsp, rtsps, rtmp, srt,
// udp, rtp): a local path or another scheme is refused when the branch is built.
#pragma once

#include <QUrl>

#include "UriMediaSource.h"

class MEDIAFORGE_EXPORT NetworkSource : public UriMediaSource {
    Q_OBJECT
public:
    using AddNetworkSourceCallback = void (*)(ADD_SOURCE_STATUS status, Source* source, void* userData);

    explicit NetworkSource(int id);
    ~NetworkSource() override;

    void setMrl(const QUrl& mrl) { m_mrl = mrl; }
    QUrl getMrl() const { return m_mrl; }
    void setAddNetworkSourceCb(AddNetworkSourceCallback callback, void* userData);
    static bool isNetworkUrl(const QUrl& url);

Q_SIGNALS:
    void ready(int sourceId, ADD_SOURCE_STATUS status);
    void streamEnded(int sourceId);

public Q_SLOTS:
    void onSourceStart(bool result);
    void onStreamEnd();

protected:
    bool onCreateGraph(GstElement** last) override;

private:
    static bool newMediaCb(VEXA_MEDIA_TYPE type, GstCaps* caps, void* source);
    static void frameCb(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* source);
    static void onSourceReadyCb(bool result, void* source);

    QUrl m_mrl;
    AddNetworkSourceCallback m_addCallback = nullptr;
    void* m_addUserData = nullptr;
};
