// A still caption painted with Qt into a transparent RGBA picture of the caption's size in the
// mixer, fed to the graph by an appsrc. A worker pushes the painted picture once per frame
// period; painting happens again only when the text or the size changes.
//
//   push thread: every period ─ (size changed: new caps) ─ paint if needed ─ appsrc "push-buffer"
//   appsrc (live, time stamped on arrival) ─> graph branch
//
// With the Vulkan back end the appsrc carries 1x1 placeholders and the painted picture goes to
// the mixer pad's "image-buffer" property.
#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <memory>

#include "Source.h"

class VexaThread;

class MEDIAFORGE_EXPORT TextSource2 : public Source {
public:
    TextSource2(int id, VexaGstFrameRate frameRate, bool multipleOutput, bool decode);
    ~TextSource2() override;

    bool removeGraph(GstElement* pipeline) override;

    void setGraphParam(QSize graphSize, VIDEO_OUTPUT videoOutput);
    void setTextParam(VexaGstTextParam param);
    VexaGstTextParam getTextParam();
    void startThread();
    void stopThread();
    void clearBuffer();

    // Paints the caption onto the image (transparent where no text is).
    void drawText(QImage* image);
    // Push period in microseconds of a frame rate; 0 for a rate without frames.
    static int pushPeriodUs(const VexaGstFrameRate& rate);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    void pushBuffer();
    void createBuffer();
    bool setSourceCaps(QSize size);
    void disconnectNeedData();
    static void needData(GstElement* appsrc, unsigned int length, void* source);
    static int pushData(void* source);

    std::unique_ptr<VexaThread> m_pushThread;
    std::atomic<bool> m_stopRequest{false};
    unsigned long m_needDataHandler = 0;
    VexaGstFrameRate m_frameRate;
    VexaGstTextParam m_textParam;
    GstBuffer* m_imageBuffer = nullptr;
    QSize m_graphSize{-1, -1};
    VIDEO_OUTPUT m_videoOutput = VIDEO_OUTPUT_OPENGL;
    GstBuffer* m_placeholderBuffer = nullptr;
    // The appsrc, with a reference of our own: the push thread may outlive the graph's pipeline.
    GstRef<GstElement> m_appsrc;
};
