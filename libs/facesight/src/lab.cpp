// The 98-point landmark network: standardised grey 256 x 256 input, 98 points out, reduced
// to the 68-point order of the rest of the library.
#include <opencv2/imgproc.hpp>

#include "facesight_internal.h"

// Standardises each channel on its own to mean 0 and deviation 1, and leaves the image as CV_32F.
void vexaNormalizeImage(cv::Mat& image) {
    cv::Scalar mean, stddev;
    cv::meanStdDev(image, mean, stddev);
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    for (size_t c = 0; c < channels.size(); ++c) {
        double sigma = stddev[static_cast<int>(c)];
        // A flat channel has a deviation near zero; dividing by 1 instead turns it into zeros
        // rather than infinities.
        if (sigma < 1e-7)
            sigma = 1.0;
        // convertTo computes x * alpha + beta, which here equals (x - mean) / sigma: with mean 100
        // and sigma 50, a pixel of 150 becomes 3 - 2 = 1.
        channels[c].convertTo(channels[c], CV_32F, 1.0 / sigma, -mean[static_cast<int>(c)] / sigma);
    }
    cv::merge(channels, image);
}

// Replaces the image with the standardised 256 x 256 input and hands back in M the transform used,
// so that the points can be mapped back.
void vexaPreProcessFaceLAB(cv::Mat& M, cv::Mat& image) {
    M = cv::getRotationMatrix2D(cv::Point2f(127.5f, 127.5f), 0.0, 1.0);
    M.at<double>(0, 2) += 0.0;
    M.at<double>(1, 2) += 0.0;
    cv::Mat grey;
    if (image.channels() == 3)
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else
        grey = image.clone();
    cv::Mat warped;
    // Angle 0 and scale 1 mean that nothing is resized here: a smaller image is filled up with
    // grey 127, a larger one is cut.
    cv::warpAffine(grey, warped, M, cv::Size(256, 256), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(127));
    warped.convertTo(image, CV_32F, 1.0, 0.0);
    vexaNormalizeImage(image);
}

// Inverts a similarity whose rows are (a, b, tx) and (-b, a, ty). M must be CV_32F. With a = 0, b
// = 2 and no shift, (1, 0) was sent to (0, -2); n = 4 and fb = -0.5 bring it back to (1, 0).
std::vector<cv::Point2f> vexaInvAffinePose(const cv::Mat& M, const std::vector<cv::Point2f>& points) {
    const float a = M.at<float>(0, 0), b = M.at<float>(0, 1);
    const float tx = M.at<float>(0, 2), ty = M.at<float>(1, 2);
    const float n = a * a + b * b;
    const float fa = a / n, fb = -b / n;
    std::vector<cv::Point2f> out;
    out.reserve(points.size());
    for (const cv::Point2f& p : points) {
        const float dx = p.x - tx, dy = p.y - ty;
        // (a dx - b dy) / n and (b dx + a dy) / n with the factors formed first.
        out.emplace_back(fa * dx + fb * dy, -fb * dx + fa * dy);
    }
    return out;
}

std::vector<cv::Point2f> facesightDetectByLABopencv(vexaCNN* d, cv::Mat image) {
    if (!d || image.empty())
        return {};
    cv::Mat M;
    cv::Mat work = image;
    vexaPreProcessFaceLAB(M, work);
    cv::Mat blob = cv::dnn::blobFromImage(work, 1.0, cv::Size(), cv::Scalar(), false, false, CV_32F);
    d->labNet.setInput(blob, "", 1.0, cv::Scalar());
    std::vector<cv::Mat> outs;
    d->labNet.forward(outs, cv::String());
    // 98 points of two values make 196; the exception ends up in the handler of
    // facesightDetectImpl.
    if (outs.empty() || outs[0].total() < 196)
        CV_Error(cv::Error::StsBadSize, "the 98-point network gives fewer than 196 values");
    const float* v = outs[0].ptr<float>();
    std::vector<cv::Point2f> points;
    points.reserve(98);
    for (int k = 0; k < 98; ++k)
        points.emplace_back(v[2 * k], v[2 * k + 1]);
    cv::Mat Mf;
    // getRotationMatrix2D gives doubles, while vexaInvAffinePose reads floats.
    M.convertTo(Mf, CV_32F);
    return vexaInvAffinePose(Mf, points);
}

// Picks one source index per target point: 16 takes 32, 22 takes 42, 38 takes 63. The highest
// index used is 95, for point 67, so 96 points are enough.
std::vector<cv::Point2f> vexaConvert98ptTo68pt(const std::vector<cv::Point2f>& points) {
    std::vector<cv::Point2f> out;
    out.reserve(68);
    for (int k = 0; k < 68; ++k) {
        int m;
        if (k <= 16)
            m = 2 * k;
        else if (k <= 21)
            m = k + 16;
        else if (k <= 26)
            m = k + 20;
        else if (k <= 37)
            m = k + 24;
        else if (k <= 40)
            m = k + 25;
        else if (k <= 43)
            m = k + 26;
        else if (k <= 46)
            m = k + 27;
        else
            m = k + 28;
        out.push_back(static_cast<size_t>(m) < points.size() ? points[m] : cv::Point2f(-99.0f, -99.0f));
    }
    return out;
}
