/*
 * Chooses a capture size and frame rate from a device's format list. The functions keep no state:
 * each works on its arguments, logs or formats the result and returns it by value. Both
 * comparisons of rates and the choice of a fallback rely on isUsableRate, which keeps a zero
 * denominator out of the integer divisions.
 */
#include "CaptureFormatChoice.h"

#include <QLoggingCategory>

#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcScene)

namespace capture_format {

bool isUsableRate(const VexaGstFrameRate& rate)
{
    return rate.getFrameRateD() > 0;
}

QSize getMaxResolution(const QList<DEVICE_RESOLUTION_INFO>& sizes)
{
    QSize result(-1, -1);
    qint64 bestArea = 0;
    for (const DEVICE_RESOLUTION_INFO& entry : sizes) {
        // Widened before the multiplication, so that large sizes cannot overflow int.
        const qint64 area = qint64(entry.sizeResolution.width()) * entry.sizeResolution.height();
        if (area > bestArea) {
            bestArea = area;
            result = entry.sizeResolution;
        }
    }
    qCInfo(lcScene) << "result.width() = " << result.width() << "result.height() = " << result.height();
    return result;
}

VIDEO_CAPTURE_SETTING getNearestResolutionAndFps(QSize wanted, VexaGstFrameRate wantedRate,
                                                 const QList<DEVICE_RESOLUTION_INFO>& sizes,
                                                 const VexaGstFrameRate& fallback)
{
    VIDEO_CAPTURE_SETTING answer;
    if (!isUsableRate(wantedRate)) {
        wantedRate = fallback;
    }
    for (const DEVICE_RESOLUTION_INFO& entry : sizes) {
        if (entry.sizeResolution != wanted) {
            continue;
        }
        answer.oResolution = entry.sizeResolution;
        // Whole quotients are compared. For a wanted 30/1 and offered 25/1, 30000/1001 and 60/1,
        // the values are 25, 29 and 60 and the distances 5, 1 and 30, so 30000/1001 is chosen. If
        // the fallback has no value either, the target is 0 and the lowest offered rate wins.
        const int target = isUsableRate(wantedRate) ? wantedRate.getFrameRateN() / wantedRate.getFrameRateD() : 0;
        int bestDistance = 9999999;
        for (const VexaGstFrameRate& rate : entry.listFrameRate) {
            if (!isUsableRate(rate)) {
                continue;
            }
            const int value = rate.getFrameRateN() / rate.getFrameRateD();
            if (value == target) {
                answer.oFps = rate;
                break;
            }
            const int distance = std::abs(value - target);
            if (distance < bestDistance) {
                bestDistance = distance;
                answer.oFps = rate;
            }
        }
        // Ends at the first entry of the wanted size, even when none of its rates was usable; a
        // later entry of the same size is not looked at.
        break;
    }
    qCInfo(lcScene) << "returnInfo.eFormat = " << int(answer.eFormat) << "returnInfo.oFps = " << answer.oFps.getFrameRate()
                    << "returnInfo.oResolution width = " << answer.oResolution.width()
                    << "returnInfo.oResolution height = " << answer.oResolution.height();
    return answer;
}

QString settingText(QSize size, const VexaGstFrameRate& rate)
{
    return QStringLiteral("%1x%2 (%3)").arg(size.width()).arg(size.height()).arg(rate.getFrameRate());
}

} // namespace capture_format
