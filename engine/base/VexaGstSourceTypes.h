// Kinds and values that describe a graph's sources: the source kind bits, the container kinds
// of files, the test patterns, film play modes and states, the server source kinds, and the
// window and screen entries that window and screen capture sources are made from.
#pragma once

#include <QMetaType>
#include <QString>

#include "mediaforge_export.h"

// One bit per kind, so that lookups can take a set of kinds as a mask.
enum SOURCE_TYPE : int {
    SOURCE_TYPE_VIDEO_CAPTURE = 1,
    SOURCE_TYPE_AUDIO_CAPTURE = 2,
    SOURCE_TYPE_IMAGE = 4,
    SOURCE_TYPE_MARQUEE = 8,
    SOURCE_TYPE_FILM = 16,
    SOURCE_TYPE_NETWORK = 32,
    SOURCE_TYPE_WEBRTC = 64,
    SOURCE_TYPE_WINDOW = 128,
    SOURCE_TYPE_SCREEN = 256,
    SOURCE_TYPE_QWIDGET = 512,
    SOURCE_TYPE_VIDEO_TEST = 1024,
    SOURCE_TYPE_TEXT = 2048,
    SOURCE_TYPE_SERVER = 4096,
};

// Whether a source of this kind links its branch straight to a sink pad of the graph's mixer;
// the other kinds join through their media.
inline bool joinsMixerDirectly(SOURCE_TYPE type)
{
    switch (type) {
    case SOURCE_TYPE_VIDEO_CAPTURE:
    case SOURCE_TYPE_AUDIO_CAPTURE:
    case SOURCE_TYPE_IMAGE:
    case SOURCE_TYPE_MARQUEE:
    case SOURCE_TYPE_WINDOW:
    case SOURCE_TYPE_SCREEN:
    case SOURCE_TYPE_QWIDGET:
    case SOURCE_TYPE_VIDEO_TEST:
    case SOURCE_TYPE_TEXT: return true;
    default: return false;
    }
}

// Container or image kind of a file (8 is not used).
enum MEDIA_FORMAT : int {
    MEDIA_FORMAT_UNKNOWN = 0,
    MEDIA_FORMAT_JPEG = 1,
    MEDIA_FORMAT_PNG = 2,
    MEDIA_FORMAT_BMP = 3,
    MEDIA_FORMAT_MP4 = 4,
    MEDIA_FORMAT_MATROSKA = 5,
    MEDIA_FORMAT_AVI = 6,
    MEDIA_FORMAT_QUICKTIME = 7,
    MEDIA_FORMAT_FLV = 8,
    MEDIA_FORMAT_WAV = 9,
};
Q_DECLARE_METATYPE(MEDIA_FORMAT)

// Pictures of the test pattern source; the values are those of the OpenGL test source.
enum VIDEO_PATTERN : int {
    VIDEO_PATTERN_SMPTE = 0,
    VIDEO_PATTERN_SNOW = 1,
    VIDEO_PATTERN_BLACK = 2,
    VIDEO_PATTERN_WHITE = 3,
    VIDEO_PATTERN_RED = 4,
    VIDEO_PATTERN_GREEN = 5,
    VIDEO_PATTERN_BLUE = 6,
    VIDEO_PATTERN_CHECKERS_1 = 7,
    VIDEO_PATTERN_CHECKERS_2 = 8,
    VIDEO_PATTERN_CHECKERS_4 = 9,
    VIDEO_PATTERN_CHECKERS_8 = 10,
    VIDEO_PATTERN_CIRCULAR = 11,
    VIDEO_PATTERN_BLINK = 12,
    VIDEO_PATTERN_MANDELBROT = 13,
};

enum FILM_PLAY_MODE { FILM_PLAY_ONCE = 0, FILM_PLAY_REPEAT = 1, FILM_PLAY_BACK_TO_FIRST_FRAME = 2 };
enum FILM_STATE {
    FILM_STATE_STOPPED = 0,
    FILM_STATE_RETURNING = 1,
    FILM_STATE_PLAYING = 2,
    FILM_STATE_STARTING = 3,
    FILM_STATE_PAUSED = 4,
};
enum SERVER_SOURCE_TYPE { SERVER_SOURCE_SRT = 0 };

// One capturable window: the owning application's name and the window title.
class MEDIAFORGE_EXPORT VexaGstWindow {
public:
    QString owner;
    QString name;
};

// One display: its index in the screen capture element's monitor list, that index in decimal,
// and its size in pixels (-1 until filled).
class MEDIAFORGE_EXPORT VexaGstScreen {
public:
    int id = 0;
    QString name;
    int width = -1;
    int height = -1;
};
