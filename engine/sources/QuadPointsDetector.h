// Finds the four corners of a document in one video frame through libsheetfinder and hands
// them out in corner order: top-left, top-right, bottom-left, bottom-right.
#pragma once

#include <QPoint>

#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT QuadPointsDetector {
public:
    // data: 8-bit BGR pixels, rows of exactly width x 3 bytes, top row first. On true, quad
    // holds the corners; on false ("no quad detected" in the log), quad is left as it was.
    static bool detect(const unsigned char* data, int width, int height, VexaGstQuad& quad);
    // The same for rows bytesPerLine bytes apart, as GStreamer delivers BGR frames (rows
    // padded to a multiple of 4 bytes). bytesPerLine 0 means width x 3.
    static bool detect(const unsigned char* data, int width, int height, int bytesPerLine, VexaGstQuad& quad);

    // Puts four corners, in any order, into corner order. Sorted by x, the two leftmost
    // make the left side and the two others the right side, the upper of each pair first.
    // Where that walks across itself (a strongly skewed outline, such as a long card turned
    // by 30 to 45 degrees and seen at an angle), the corners go clockwise around their
    // centre instead, starting from the same top-left corner.
    static VexaGstQuad orderCorners(const QPoint (&points)[4]);
};

} // namespace Medora
