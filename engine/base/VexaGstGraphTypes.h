// Values the graph signals carry besides the status enumerations of VexaGstCommon.h: the film
// statuses and the face landmark record of face detection.
#pragma once

#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QRect>

#include "mediaforge_export.h"

// 0 is success in every one.
enum PAUSE_FILM_SOURCE_STATUS { PAUSE_FILM_SOURCE_OK = 0, PAUSE_FILM_SOURCE_FAILED = 1 };
enum STOP_FILM_SOURCE_STATUS { STOP_FILM_SOURCE_OK = 0, STOP_FILM_SOURCE_FAILED = 1 };
enum PLAY_FILM_SOURCE_STATUS { PLAY_FILM_SOURCE_OK = 0, PLAY_FILM_SOURCE_FAILED = 1 };
enum ADD_FILM_SOURCE_STATUS { ADD_FILM_SOURCE_OK = 0, ADD_FILM_SOURCE_FAILED = 1 };

// One face found in a frame: its 68 landmark points and its box, in output pixels.
class MEDIAFORGE_EXPORT VexaGstFaceLandmark {
public:
    static constexpr int kPointCount = 68;

    QPoint points[kPointCount];
    QRect face;
};
Q_DECLARE_METATYPE(VexaGstFaceLandmark)
