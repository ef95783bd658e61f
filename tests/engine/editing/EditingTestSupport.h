// Shared pieces of the editing graph tests: generated films whose every frame tells its own
// number by its colour, a recorder of the graph's signals, and waiting with the Qt loop running.
//
// A film frame: the left half in the colour of its code, the right half white. The code of
// frame i of a film is (first code + i); codes 0 to 74 have distinct colours, far apart
// (steps of 50 or 80 in one channel), so a picture that went through encoding and scaling
// still tells which frame it shows, and a mirrored picture shows its code on the right.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "EventWait.h"
#include "VexaGstEditingGraph.h"

namespace lumi::test {

constexpr int kFilmFps = 10;
constexpr int kFilmWidth = 160;
constexpr int kFilmHeight = 120;

inline QRgb codeColour(int code)
{
    return qRgb(25 + 50 * (code % 5), 25 + 50 * ((code / 5) % 5), 20 + 80 * ((code / 25) % 3));
}

// The code whose colour is nearest, and that distance (sum over the channels).
inline int nearestCode(QRgb colour, int* distance = nullptr)
{
    int best = -1;
    int bestDistance = 1 << 30;
    for (int code = 0; code < 75; ++code) {
        const QRgb c = codeColour(code);
        const int d = std::abs(qRed(c) - qRed(colour)) + std::abs(qGreen(c) - qGreen(colour))
                      + std::abs(qBlue(c) - qBlue(colour));
        if (d < bestDistance) {
            bestDistance = d;
            best = code;
        }
    }
    if (distance) {
        *distance = bestDistance;
    }
    return best;
}

inline bool isWhite(QRgb colour)
{
    return qRed(colour) > 220 && qGreen(colour) > 220 && qBlue(colour) > 220;
}

// Writes a film of `frames` frames at 10 fps (codes firstCode, firstCode + 1, ...) with a
// tone, as H.264 and AAC in MP4 (or any container the muxer name says), of the given size.
inline bool writeFilm(const QString& path, int frames, int firstCode, int width = kFilmWidth,
                      int height = kFilmHeight, const char* muxer = "mp4mux")
{
    const QString description =
        QStringLiteral("appsrc name=video format=time caps=video/x-raw,format=RGB,width=%1,height=%2,framerate=%3/1 "
                       "! videoconvert ! x264enc pass=quant quantizer=12 key-int-max=5 ! h264parse ! %4 name=mux "
                       "! filesink location=\"%5\" "
                       "audiotestsrc num-buffers=%6 samplesperbuffer=4800 freq=440 "
                       "! audio/x-raw,rate=48000,channels=2 ! audioconvert ! voaacenc ! aacparse ! mux.")
            .arg(width)
            .arg(height)
            .arg(kFilmFps)
            .arg(QString::fromLatin1(muxer), path)
            .arg(frames);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "video");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const int stride = GST_ROUND_UP_4(width * 3);
    for (int i = 0; i < frames; ++i) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(stride) * height, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        const QRgb c = codeColour(firstCode + i);
        for (int y = 0; y < height; ++y) {
            guint8* row = map.data + y * stride;
            for (int x = 0; x < width; ++x) {
                const bool left = x < width / 2;
                row[x * 3] = left ? qRed(c) : 255;
                row[x * 3 + 1] = left ? qGreen(c) : 255;
                row[x * 3 + 2] = left ? qBlue(c) : 255;
            }
        }
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(i, GST_SECOND, kFilmFps);
        GST_BUFFER_DURATION(buffer) = GST_SECOND / kFilmFps;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

struct Thumbnail {
    int filmId;
    int index;
    int position;
    QImage image; // null when none was taken
    bool complete;
};

// Every signal of a graph, in order of arrival.
class EditingRecorder : public QObject {
public:
    explicit EditingRecorder(VexaGstEditingGraph* graph)
    {
        connect(graph, &VexaGstEditingGraph::loadFilmStatus, this,
                [this](LOAD_FILM_STATUS status, int id) { loads.append({static_cast<int>(status), id}); });
        connect(graph, &VexaGstEditingGraph::previewTimelineStatus, this,
                [this](PREVIEW_TIMELINE_STATUS status) { previews.append(static_cast<int>(status)); });
        connect(graph, &VexaGstEditingGraph::getThumbnailStatus, this,
                [this](int film, int index, int position, QImage* image, bool complete) {
                    thumbnails.append({film, index, position, image ? image->copy() : QImage(), complete});
                    delete image;
                });
        // Emitted on the GLib thread: counted there.
        connect(graph, &VexaGstEditingGraph::playCompleted, this, [this] { ++playCompleted; }, Qt::DirectConnection);
        connect(graph, &VexaGstEditingGraph::saveCompleted, this, [this] { ++saveCompleted; }, Qt::DirectConnection);
        connect(graph, &VexaGstEditingGraph::saveFailed, this, [this] { ++saveFailed; }, Qt::DirectConnection);
    }

    // The status of a film's load, -1 until it arrives.
    int loadStatus(int filmId) const
    {
        for (const auto& load : loads) {
            if (load.second == filmId) {
                return load.first;
            }
        }
        return -1;
    }

    QList<QPair<int, int>> loads;
    QList<int> previews;
    QList<Thumbnail> thumbnails;
    std::atomic<int> playCompleted{0};
    std::atomic<int> saveCompleted{0};
    std::atomic<int> saveFailed{0};
};

} // namespace lumi::test
