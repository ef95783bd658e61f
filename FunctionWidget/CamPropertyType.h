// The camera property identifiers the property cells and panels share. The record by which a
// source's property ranges go to the web-socket control server, VIDEO_PROPERTY_PARAM, is the
// server's own (websocketmanager.h).
#pragma once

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
