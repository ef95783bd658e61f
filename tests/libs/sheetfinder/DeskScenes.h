// Generated document-camera photos over wide ranges, for the sheet finder's tests and
// benchmark: a sheet of paper on a desk whose texture (plain, wood grain, stripes, fabric),
// brightness and colour, the sheet's contrast, size, turn and perspective, the lighting,
// a soft shadow, blur, sensor noise and JPEG compression are drawn from a seed; and scenes
// without a sheet (empty desks, a monitor, a window in a wall, noise, tiny frames).
#ifndef LUMI_TESTS_DESK_SCENES_H
#define LUMI_TESTS_DESK_SCENES_H

#include <array>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

namespace lumitest {

struct DeskPhoto
{
    cv::Mat bgr;                           // CV_8UC3, packed rows
    bool hasSheet = false;
    std::array<cv::Point2d, 4> corners{};  // the sheet's corners, in outline order
    std::string description;               // what was drawn, for failure messages
};

// Drawing a frame makes and drops a dozen frame-sized float images. Given back to the system
// at once, each is faulted in anew, page by page, which on a virtual machine costs more than
// the drawing: with `keep` freed memory stays in the process for the next picture; without
// it the C library's usual thresholds come back and what is free is given back.
void keepFreedMemory(bool keep);

// A sheet on a desk, everything drawn from the seed. `size` 0x0 picks 1920x1080 (a tenth of
// the seeds), 1280x720 (three tenths) or 640x480.
DeskPhoto makeDeskPhoto(uint32_t seed, cv::Size size = cv::Size());

enum class EmptyScene { Desk, Monitor, Window, Noise };

// A scene without a sheet of the given kind, the rest drawn from the seed.
DeskPhoto makeEmptyScene(EmptyScene kind, uint32_t seed, cv::Size size);

// A sheet that runs off the frame on one side: its printed block is inside, one of its
// edges is not.
DeskPhoto makeSheetOffTheFrame(uint32_t seed, cv::Size size);

using Outline = std::array<cv::Point2d, 4>;

// Largest corner distance when the found outline is walked from its best starting corner in
// the drawn outline's direction or against it: the corners must come in outline order.
double outlineError(const Outline& found, const Outline& drawn);

} // namespace lumitest

#endif // LUMI_TESTS_DESK_SCENES_H
