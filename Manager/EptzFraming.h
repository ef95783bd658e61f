// EptzFraming: the arithmetic of EPTZ framing, kept apart from the scene manager so that it
// can be checked as tables: the preset slot of a child's state, the transformation of a
// preset, the offset limits and the snapping of picture edges, the framing box of person
// boxes, the target of a framing box, the change factor and the stability gate of the
// automatic modes, the mouth opening of a face, and the file stem of a device's preset picture.
//
// A transformation (x, y, width, height) scales the camera picture to width x height and puts
// its top-left corner at (x, y) inside a frame of the picture's own size W x H.
#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include "VexaGstParam.h"

class VexaGstFaceLandmark;

namespace eptz {

using Transformation = Medora::VexaGstTransformationParam;

// Slot of a device's presets for a child's state: the selected preset while EPTZ is on (or
// for a negative scene index), else the scene's own zoom slot 255 + scene index.
int slotNumber(bool eptzOn, int sceneIndex, int selectedIndex);
// A selected preset is 0 to 254 (255 and up are the scenes' zoom slots, at most kMaxScenes).
constexpr int kMaxScenes = 100;
bool slotIsValid(bool eptzOn, int sceneIndex, int selectedIndex);

// The transformation of slot offsets (x, y) at zoom z percent on a W x H picture (centred
// when the offsets are 0).
Transformation presetTransformation(int x, int y, int zoom, int width, int height);

// Keeps the offsets within nine tenths of the picture's size either way.
void limitOffsets(int width, int height, int& x, int& y);

// Snaps picture edges that lie within `ratio` of the scaled size to the frame's edges; the
// slot offsets follow.
void snapEdges(Transformation& t, int& x, int& y, int zoom, int width, int height, double ratio);

// The box that frames all person boxes, with head room (the head unit of a box is its width
// / 2.2; a box is at most 2.5 head units high).
QRect framingBox(const QList<QRect>& persons);

// The transformation that puts the box's centre at the frame's centre, zoomed as far as the
// box allows and keeping the picture over the whole frame; a negative count asks for the
// whole picture. False for a box of no size.
bool targetTransformation(QSize size, const QRect& box, int count, Transformation& target);

// How much a target differs from the current framing: the relative change of area plus the
// centre's move in frame diagonals.
double changeFactor(QSize size, const QRectF& a, const QRectF& b);
bool changeIsLarge(QSize size, const QRectF& a, const QRectF& b);
// Four large changes in a row are steady when their sample standard deviation is <= 0.08.
bool factorsAreSteady(double f0, double f1, double f2, double f3);

// The inner mouth's width (points 60 and 64) and its opening in percent of it (points 62 and
// 66); -1 for a face whose mouth has no width.
int mouthWidth(const VexaGstFaceLandmark& face);
int mouthOpenPercent(const VexaGstFaceLandmark& face);
// A face speaks from this opening on.
constexpr int kSpeakingPercent = 22;

// The device-name stem of the preset pictures: the first VID_, PID_, VEN_, DEV_ and SUBSYS_
// fields of the name joined, with & \ " { } - _ ? # removed.
QString folderStem(const QString& name);
// The file name (without folder) of a device's preset picture: its stem, or, for a device id
// that has none (every Base64 device path), a stem made from a hash of the id, so that two
// devices never share a file.
QString presetPictureFileName(const QString& deviceId);

} // namespace eptz
