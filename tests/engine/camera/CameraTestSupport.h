// A UVC webcam in memory for the camera-control tests: a VexaUvcFakeDevice with the usual
// processing-unit and camera-terminal controls, descriptors announcing them (processing unit
// id 5, extension units 3 and 4), and helpers to read the recorded requests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <ostream>

#include "VexaUvcFakeDevice.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace lumi::test {

constexpr int kTerminal = 1;
constexpr int kProcessingUnit = 5;

inline QByteArray le(qint64 value, int size)
{
    return VexaUvcFakeDevice::bytesOf(value, size);
}

// bmControls with the given bits set.
inline QByteArray bitmap(int bytes, std::initializer_list<int> bits)
{
    QByteArray map(bytes, '\0');
    for (int bit : bits) {
        map[bit / 8] = static_cast<char>(map[bit / 8] | (1 << (bit % 8)));
    }
    return map;
}

inline QByteArray panTilt(qint32 pan, qint32 tilt)
{
    return le(pan, 4) + le(tilt, 4);
}

// The standard webcam: every control of the control table, announced by its descriptors
// (with the gain bit left out when asked).
inline std::shared_ptr<VexaUvcFakeDevice> makeWebcam(bool withGain = true)
{
    auto camera = std::make_shared<VexaUvcFakeDevice>();
    QList<int> unitBits = {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12};
    if (withGain) {
        unitBits.append(9);
    }
    QByteArray units(2, '\0');
    for (int bit : unitBits) {
        units[bit / 8] = static_cast<char>(units[bit / 8] | (1 << (bit % 8)));
    }
    camera->setDescriptors(VexaUvcFakeDevice::makeDescriptors(kProcessingUnit, bitmap(3, {1, 2, 3, 5, 9, 11, 17}),
                                                              units, {3, 4}));
    const int pu = kProcessingUnit;
    camera->addControl(pu, 2, 2, -10, -64, 64, 0, 1);       // brightness
    camera->addControl(pu, 3, 2, 32, 0, 64, 32, 1);         // contrast
    camera->addControl(pu, 7, 2, 64, 0, 128, 64, 1);        // saturation
    camera->addControl(pu, 6, 2, 0, -40, 40, 0, 1);         // hue
    camera->addControl(pu, 16, 1, 0, 0, 1, 0, 1);           // hue auto
    camera->addControl(pu, 9, 2, 100, 72, 500, 100, 1);     // gamma
    camera->addControl(pu, 8, 2, 3, 0, 6, 3, 1);            // sharpness
    camera->addControl(pu, 10, 2, 4600, 2800, 6500, 4600, 10); // white-balance temperature
    camera->addControl(pu, 11, 1, 1, 0, 1, 1, 1);           // white-balance temperature auto
    camera->addControl(pu, 1, 2, 1, 0, 2, 1, 1);            // backlight compensation
    camera->addControl(pu, 4, 2, 0, 0, 100, 0, 1);          // gain
    camera->addControl(pu, 5, 1, 1, 0, 3, 1, 1);            // power-line frequency
    const int ct = kTerminal;
    // Auto-exposure mode: manual (1) and aperture priority (8) only, as most webcams.
    camera->addControl(ct, 2, 1, 8, 1, 8, 8, 9);
    camera->setAcceptor(ct, 2, [](const QByteArray& v) { return v.size() == 1 && (v[0] == 1 || v[0] == 8); });
    camera->addControl(ct, 3, 1, 0, 0, 1, 0, 1);            // auto-exposure priority
    camera->addControl(ct, 4, 4, 156, 3, 2047, 156, 1);     // exposure time
    camera->addControl(ct, 6, 2, 0, 0, 250, 0, 5);          // focus
    camera->addControl(ct, 8, 1, 1, 0, 1, 1, 1);            // focus auto
    camera->addControl(ct, 11, 2, 100, 100, 500, 100, 1);   // zoom
    camera->addBlock(ct, 13, panTilt(3600, -3600));         // pan-tilt
    camera->setAnswer(ct, 13, 0x82, panTilt(-36000, -36000));
    camera->setAnswer(ct, 13, 0x83, panTilt(36000, 36000));
    camera->setAnswer(ct, 13, 0x87, panTilt(0, 0));
    camera->setAnswer(ct, 13, 0x84, panTilt(3600, 3600));
    // The maker's extension units: a status block on 3 and a control block on 4.
    camera->addBlock(3, 10, QByteArray::fromHex("5000000a01010000"));
    camera->addBlock(4, 11, QByteArray(13, '\0'));
    return camera;
}

// The recorded requests as text lines, "code unit selector length [bytes]", for readable
// comparisons.
inline QStringList describe(const QList<VexaUvcFakeDevice::Request>& requests)
{
    QStringList lines;
    for (const auto& r : requests) {
        QString line = QStringLiteral("%1 %2 %3 %4").arg(r.code, 2, 16, QLatin1Char('0')).arg(r.unit).arg(r.selector).arg(r.length);
        if (r.code == 0x01) {
            line += QLatin1Char(' ') + QString::fromLatin1(r.data.toHex());
        }
        lines.append(line);
    }
    return lines;
}

} // namespace lumi::test
