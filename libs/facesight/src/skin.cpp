// Skin smoothing: a guided filter on a subsampled grid over the whole picture, taken only
// where the colour is skin-like; every other pixel keeps its value.
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "facesight_internal.h"

void vexaFilter(cv::UMat& I, cv::UMat p, int r, double eps, int s) {
    // The subsampled grid keeps at least one pixel per axis (a picture narrower than s).
    const cv::Size small(std::max(1, cvRound(I.cols / static_cast<double>(s))),
                         std::max(1, cvRound(I.rows / static_cast<double>(s))));
    cv::UMat Is, ps;
    cv::resize(I, Is, small, 0, 0, cv::INTER_LINEAR);
    cv::resize(p, ps, small, 0, 0, cv::INTER_LINEAR);
    // The window is turned into grid cells with integer division: r 8 and s 4 give 17 / 4 + 1 = 5
    // cells, about 20 full-size pixels.
    const int k = (2 * r + 1) / s + 1;
    auto box = [k](const cv::UMat& x) {
        cv::UMat out;
        cv::boxFilter(x, out, CV_64F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
        return out;
    };
    cv::UMat meanI = box(Is), meanP = box(ps);
    cv::UMat Ip, II, tmp;
    cv::multiply(Is, ps, Ip);
    cv::multiply(Is, Is, II);
    cv::UMat covIp, varI;
    cv::multiply(meanI, meanP, tmp);
    // Covariance is the mean of the product minus the product of the means; the variance below
    // follows the same way.
    cv::subtract(box(Ip), tmp, covIp);
    cv::multiply(meanI, meanI, tmp);
    cv::subtract(box(II), tmp, varI);
    cv::UMat denom, a, b;
    cv::add(varI, cv::Scalar(eps), denom);
    // With guide and input equal, a is var / (var + eps). At eps 0.0009 a variance of 0.0009 gives
    // 0.5, while a strong edge comes close to 1 and is kept.
    cv::divide(covIp, denom, a);
    // A flat window with eps 0 has no slope (0 / 0): a = 0 keeps it at its mean.
    cv::UMat absDenom, flat;
    cv::absdiff(denom, cv::Scalar(0), absDenom);
    cv::compare(absDenom, cv::Scalar(1e-12), flat, cv::CMP_LT);
    a.setTo(cv::Scalar(0), flat);
    cv::multiply(a, meanI, tmp);
    cv::subtract(meanP, tmp, b);
    cv::UMat meanA = box(a), meanB = box(b);
    cv::UMat fullA, fullB;
    cv::resize(meanA, fullA, I.size(), 0, 0, cv::INTER_LINEAR);
    cv::resize(meanB, fullB, I.size(), 0, 0, cv::INTER_LINEAR);
    cv::multiply(fullA, I, tmp);
    cv::add(tmp, fullB, I);
}

int32_t facesightSmoothSkinImpl(unsigned char* data, int32_t width, int32_t height, int32_t stride,
                                float level) {
    const size_t step = stride == 0 ? static_cast<size_t>(cv::Mat::AUTO_STEP) : static_cast<size_t>(stride);
    cv::Mat pictureMat(height, width, CV_8UC4, data, step);
    if (level == 0.0f) {
        // Strength 0 smooths nothing: the colours stay exactly as they were.
        std::vector<cv::Mat> ch;
        cv::split(pictureMat, ch);
        // Alpha becomes opaque here too, matching what the conversion to RGBA does on the
        // smoothing path.
        ch[3].setTo(255);
        cv::merge(ch, pictureMat);
        return 1;
    }
    // The UMat works on the caller's pixels through pictureMat, which must stay alive until it is
    // released.
    cv::UMat picture = pictureMat.getUMat(cv::ACCESS_RW);
    cv::UMat colour8, hsv, mask8, complement8;
    cv::cvtColor(picture, colour8, cv::COLOR_RGBA2BGR);
    cv::cvtColor(colour8, hsv, cv::COLOR_BGR2HSV);
    // OpenCV stores 8-bit hue as half degrees, so 0 to 51 covers 0 to 102 degrees. Matches become
    // 255, all else 0.
    cv::inRange(hsv, cv::Scalar(0, 36, 63), cv::Scalar(51, 153, 252), mask8);
    cv::subtract(cv::Scalar(255), mask8, complement8);
    cv::UMat mask3, complement3, mask, complement, colour;
    cv::cvtColor(mask8, mask3, cv::COLOR_GRAY2BGR);
    cv::cvtColor(complement8, complement3, cv::COLOR_GRAY2BGR);
    // This is 1/255, which turns the masks into exact weights of 0 or 1 and the colours into 0..1.
    const double unit = 0.00392156862745098;
    mask3.convertTo(mask, CV_64F, unit);
    complement3.convertTo(complement, CV_64F, unit);
    colour8.convertTo(colour, CV_64F, unit);
    std::vector<cv::UMat> inputs, guides;
    cv::split(colour, inputs);
    cv::split(colour, guides);
    // Strength 0.5 gives 0.03 squared, 0.0009; a larger level flattens stronger contrasts.
    const double eps = (0.06 * static_cast<double>(level)) * (0.06 * static_cast<double>(level));
    for (size_t c = 0; c < 3; ++c)
        vexaFilter(guides[c], inputs[c], 8, eps, 4);
    cv::UMat smoothed, a, b, result, result8;
    cv::merge(guides, smoothed);
    cv::multiply(smoothed, mask, a);
    cv::multiply(colour, complement, b);
    cv::add(a, b, result);
    // Scaling back rounds and saturates, so unmasked colours return to their old bytes and
    // overshoot is clipped.
    result.convertTo(result8, CV_8U, 255.0);
    cv::cvtColor(result8, picture, cv::COLOR_BGR2RGBA);
    // Releasing the UMat before returning makes the result reach the caller's memory even if it
    // was held on a device.
    picture.release();
    return 1;
}
