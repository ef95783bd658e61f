// A synthetic picture made on the GPU: the OpenGL test source and a caps filter that fixes
// RGBA frames in GL memory of the requested size and frame rate.
//
//   gltestsrc (pattern) -> capsfilter (video/x-raw(memory:GLMemory), RGBA, size, rate) -> [graph]
#pragma once

#include <QSize>

#include "Source.h"

class MEDIAFORGE_EXPORT VideoTestSource : public Source {
public:
    explicit VideoTestSource(int id);
    ~VideoTestSource() override;

    bool removeGraph(GstElement* pipeline) override;
    bool syncSourceWithGraph() override;

    void setProperty(VIDEO_PATTERN pattern, const QSize& size, const VexaGstFrameRate& frameRate);
    VIDEO_PATTERN getPattern() const { return m_pattern; }
    QSize getSize() const { return m_size; }
    VexaGstFrameRate getFrameRate() const { return m_frameRate; }

    bool createSource();
    // The caps of the pattern's pictures (GL memory, RGBA, the size and rate set).
    QString sourceCaps() const;

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    VIDEO_PATTERN m_pattern = VIDEO_PATTERN_SMPTE;
    QSize m_size{720, 480};
    VexaGstFrameRate m_frameRate{30, 1};
    GstElement* m_capsFilter = nullptr;
};
