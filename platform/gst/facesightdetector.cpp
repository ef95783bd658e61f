#include "facesightdetector.h"

#include <algorithm>
#include <cmath>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The predictor is about 100 MB: one copy per model file for the whole process, kept once
// read. Reading it takes seconds, on the streaming thread of the first element that needs
// it; an element made again (a camera's branch rebuilt, face effects switched off and on)
// must not read it again, or on a loaded machine every rebuild waits past the bound of adding
// the branch and is rebuilt once more. shape_predictor's call is const and keeps no state, so
// finders on different streaming threads share it.
std::shared_ptr<const dlib::shape_predictor> sharedPredictor(const std::string& path, std::string& failure)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const dlib::shape_predictor>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto existing = loaded[path]) {
        return existing;
    }
    try {
        auto predictor = std::make_shared<dlib::shape_predictor>();
        dlib::deserialize(path) >> *predictor;
        if (predictor->num_parts() != 68) {
            failure = "the model has " + std::to_string(predictor->num_parts()) + " points, not 68";
            return nullptr;
        }
        loaded[path] = predictor;
        return predictor;
    } catch (const std::exception& e) {
        failure = e.what();
        return nullptr;
    }
}

// Where a pixel (x, y) of the shown picture comes from in the grey picture (w x h). The same
// mapping builds the shown picture and takes the points back, so the two always agree.
struct Orientation {
    int mode;
    double w, h; // of the grey picture

    bool turned() const { return mode == 3 || mode == 5 || mode == -1 || mode == -2; }
    void source(double x, double y, double& sx, double& sy) const
    {
        switch (mode) {
        case 1: sx = w - 1 - x; sy = y; break;
        case 2: sx = x; sy = h - 1 - y; break;
        case 4: sx = w - 1 - x; sy = h - 1 - y; break;
        case 3: sx = y; sy = h - 1 - x; break;
        case 5: sx = w - 1 - y; sy = x; break;
        case -1: sx = y; sy = x; break;
        case -2: sx = w - 1 - y; sy = h - 1 - x; break;
        default: sx = x; sy = y; break;
        }
    }
};

int knownMode(int mode)
{
    switch (mode) {
    case 0: case 1: case 2: case 3: case 4: case 5: case -1: case -2: return mode;
    default: return 0;
    }
}

constexpr double kDegrees = 180.0 / M_PI;

dlib::dpoint mean(const dlib::full_object_detection& shape, int first, int last)
{
    dlib::dpoint sum(0, 0);
    for (int i = first; i <= last; ++i) {
        sum += dlib::dpoint(shape.part(static_cast<unsigned long>(i)));
    }
    return sum / double(last - first + 1);
}

// Angle and head rotation from the landmarks of the shown picture. The roll is the eye
// line's angle; yaw comes from where the nose tip sits between the jaw ends along the eye
// line, pitch from where it sits between the eye line and the chin (about 0.4 of the way
// for a face looking straight on). Coarse, but they move with the head.
void poseOf(const dlib::full_object_detection& shape, LumiFaceRecord& record)
{
    const dlib::dpoint leftEye = mean(shape, 36, 41);
    const dlib::dpoint rightEye = mean(shape, 42, 47);
    const dlib::dpoint eyeLine = rightEye - leftEye;
    const double roll = std::atan2(eyeLine.y(), eyeLine.x());
    const dlib::dpoint along(std::cos(roll), std::sin(roll));
    const dlib::dpoint across(-std::sin(roll), std::cos(roll));
    const dlib::dpoint eyes = (leftEye + rightEye) / 2.0;
    auto u = [&](int i) { return dlib::dot(dlib::dpoint(shape.part(i)) - eyes, along); };
    auto v = [&](int i) { return dlib::dot(dlib::dpoint(shape.part(i)) - eyes, across); };
    const double jaw = u(16) - u(0);
    const double chin = v(8);
    const double yaw = jaw > 0 ? std::asin(std::clamp(2.0 * (u(30) - u(0)) / jaw - 1.0, -1.0, 1.0)) : 0.0;
    const double pitch = chin > 0 ? std::asin(std::clamp((v(30) / chin - 0.4) / 0.4, -1.0, 1.0)) : 0.0;
    record.angle = static_cast<gfloat>(roll * kDegrees);
    record.rotation[0] = static_cast<gfloat>(pitch * kDegrees);
    record.rotation[1] = static_cast<gfloat>(yaw * kDegrees);
    record.rotation[2] = record.angle;
}

} // namespace

struct LumiFaceFinder {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    std::shared_ptr<const dlib::shape_predictor> predictor;
    dlib::array2d<unsigned char> shown;
};

LumiFaceFinder* lumi_face_finder_new(const gchar* predictor_path, GError** error)
{
    std::string failure;
    auto predictor = sharedPredictor(predictor_path ? predictor_path : "", failure);
    if (!predictor) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "cannot load the face landmark model %s: %s",
                    predictor_path ? predictor_path : "(none)", failure.c_str());
        return nullptr;
    }
    auto* finder = new LumiFaceFinder();
    finder->predictor = std::move(predictor);
    return finder;
}

void lumi_face_finder_free(LumiFaceFinder* finder)
{
    delete finder;
}

gint lumi_face_finder_run(LumiFaceFinder* finder, const guint8* grey, gint width, gint height, gint stride,
                          gint flip_mode, LumiFaceRecord* records, gint max)
{
    if (!finder || !grey || width <= 0 || height <= 0 || !records || max <= 0) {
        return 0;
    }
    const Orientation orientation{knownMode(flip_mode), double(width), double(height)};
    const long shownWidth = orientation.turned() ? height : width;
    const long shownHeight = orientation.turned() ? width : height;
    finder->shown.set_size(shownHeight, shownWidth);
    for (long y = 0; y < shownHeight; ++y) {
        for (long x = 0; x < shownWidth; ++x) {
            double sx = 0, sy = 0;
            orientation.source(double(x), double(y), sx, sy);
            finder->shown[y][x] = grey[static_cast<long>(sy) * stride + static_cast<long>(sx)];
        }
    }

    const std::vector<dlib::rectangle> faces = finder->detector(finder->shown);
    gint count = 0;
    for (const dlib::rectangle& face : faces) {
        if (count >= max) {
            break;
        }
        const dlib::full_object_detection shape = (*finder->predictor)(finder->shown, face);
        LumiFaceRecord& record = records[count++];
        for (unsigned long i = 0; i < 68; ++i) {
            double sx = 0, sy = 0;
            orientation.source(double(shape.part(i).x()), double(shape.part(i).y()), sx, sy);
            record.points[i][0] = static_cast<gint32>(std::lround(sx));
            record.points[i][1] = static_cast<gint32>(std::lround(sy));
        }
        poseOf(shape, record);
        // The box's corners taken back; its extent in the grey picture.
        double left = G_MAXDOUBLE, top = G_MAXDOUBLE, right = -G_MAXDOUBLE, bottom = -G_MAXDOUBLE;
        const dlib::point corners[] = {face.tl_corner(), face.tr_corner(), face.bl_corner(), face.br_corner()};
        for (const dlib::point& corner : corners) {
            double sx = 0, sy = 0;
            orientation.source(double(corner.x()), double(corner.y()), sx, sy);
            left = std::min(left, sx);
            top = std::min(top, sy);
            right = std::max(right, sx);
            bottom = std::max(bottom, sy);
        }
        record.box[0] = static_cast<gint32>(std::lround(left));
        record.box[1] = static_cast<gint32>(std::lround(top));
        record.box[2] = static_cast<gint32>(std::lround(right - left)) + 1;
        record.box[3] = static_cast<gint32>(std::lround(bottom - top)) + 1;
    }
    return count;
}
