// The camera property identifiers the property cells and panels share, and the record by which
// a source's property ranges go to the web-socket control server.
#pragma once

#include <QString>

namespace CamPropertyType {
enum PropertyType {
    Brightness = 100,
    Contrast = 101,
    Hue = 102,
    Sharpness = 103,
    Saturation = 104,
    PowerLineFrequency = 200,
    BackLightCompensation = 201,
    ColorEnable = 202,
    Exposure = 203,
    Gain = 205,
    Gamma = 206,
    Iris = 207,
    LowLight = 208,
    Pan = 209,
    Roll = 210,
    Tilt = 211,
    WhiteBalance = 212,
    Zoom = 213,
};
} // namespace CamPropertyType

// One supported camera property of a source, in the user's scale.
struct VIDEO_PROPERTY_PARAM {
    int type = 0;
    QString name;
    int max = 0;
    int min = 0;
    int defaultValue = 0;
    int step = 1;
    bool bAuto = false;
};
