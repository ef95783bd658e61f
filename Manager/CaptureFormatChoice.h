// The rules by which the scene manager picks the size and frame rate a camera is opened in:
// the largest offered size, and the offered frame rate nearest to a wanted one at a wanted
// size. Pure functions over a device's format list, so the table of cases is testable without
// a device.
//
// A frame rate's value is its integer quotient (30000/1001 counts as 29). A rate with a
// denominator of 0 or less has no value: a wanted rate like that is replaced by the default
// rate before the comparison, an offered one is never chosen.
#pragma once

#include <QList>
#include <QSize>

#include "Manager/DeviceManager.h"
#include "VexaGstParam.h"

// The capture setting chosen for a device.
struct VIDEO_CAPTURE_SETTING {
    VIDEO_FORMAT eFormat = VIDEO_FORMAT_MJPEG;
    QSize oResolution{-1, -1}; // -1 x -1 when none was found
    VexaGstFrameRate oFps;     // 0/0 ("no rate") when none was found
};

namespace capture_format {

// A rate that can be compared: a positive denominator.
bool isUsableRate(const VexaGstFrameRate& rate);

// The size of largest area in list order (the first of equal areas); -1 x -1 when the list is
// empty or every area is 0 or less.
QSize getMaxResolution(const QList<DEVICE_RESOLUTION_INFO>& sizes);

// The first entry of exactly the wanted size, with its rate nearest to the wanted one (an
// exact value wins at once, of equal distances the first in the list). Only oResolution and
// oFps are filled; -1 x -1 when no entry has the size. An entry without a usable rate gives
// its size with no rate. A wanted rate without a value counts as `fallback`.
VIDEO_CAPTURE_SETTING getNearestResolutionAndFps(QSize wanted, VexaGstFrameRate wantedRate,
                                                 const QList<DEVICE_RESOLUTION_INFO>& sizes,
                                                 const VexaGstFrameRate& fallback);

// The analytics text of a stored setting: width "x" height " (" rate text ")".
QString settingText(QSize size, const VexaGstFrameRate& rate);

} // namespace capture_format
