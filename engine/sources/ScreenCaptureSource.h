// One display, captured in a pipeline of its own and re-pushed into the graph through an
// appsrc. The picture is scaled down where it exceeds 1920 x 1080; a change of the captured
// size stops the forwarding and asks the graph to rebuild the source (resolutionChanged). When
// the capture cannot start, a worker retries every second until it runs.
//
//   capture pipeline: screengrabsrc (the display) ─ videoconvert ─ capsfilter (BGRA) ─
//                     [videoscale ─ capsfilter (W x H)] ─ appsink ──new-sample──┐
//   graph pipeline:   appsrc (live, stamped on arrival) <──push-buffer (while asked)┘
#pragma once

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>

#include "Source.h"

class GstPadProber;
class VexaThread;

class MEDIAFORGE_EXPORT ScreenCaptureSource : public QObject, public Source {
    Q_OBJECT
public:
    ScreenCaptureSource(int id, const VexaGstScreen& screen, int captureInterval);
    ~ScreenCaptureSource() override;

    // The displays, by their position in the capture element's monitor list.
    static bool getScreens(QList<VexaGstScreen>& screens);
    static bool isOversize(const QSize& size) { return size.width() > 1920 || size.height() > 1080; }
    // The size a display is captured at: landscape to width 1920, otherwise to height 1080.
    static QSize scaledSize(const QSize& size);

    bool removeGraph(GstElement* pipeline) override;
    VexaGstSourceInfo getSourceInfo() override;
    bool isScreenIdExist();

Q_SIGNALS:
    void resolutionChanged(Source* source);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    bool runScreenCapturePipeline();
    bool createScreenCapturePipeline();
    void teardownAttempt();
    void stopScreenCapturePipeline();
    bool createSource();
    void updateSourceInfo(const QSize& size);
    QString getScreenCapsString(bool withoutSize);
    int frameRateNumerator() const;

    static GstFlowReturn frameCb(GstElement* appsink, void* source);
    static GstPadProbeReturn changeCapsCallback(GstPad* pad, GstPadProbeInfo* info, void* source);
    static int onRetryScreenCapture(void* source);
    static void needData(GstElement* appsrc, unsigned int length, void* source);
    static void enoughData(GstElement* appsrc, void* source);

    VexaGstScreen m_screen;
    int m_captureInterval;
    std::unique_ptr<GstPadProber> m_capsProbe;
    std::atomic<bool> m_needData{false};
    GstElement* m_capturePipeline = nullptr;
    GstElement* m_captureSink = nullptr;
    unsigned long m_newSampleHandler = 0;
    QSize m_capturedSize{-1, -1};
    std::atomic<bool> m_stopRequest{true};
    std::unique_ptr<VexaThread> m_retryThread;
    // The graph's appsrc, with a reference of our own (the capture may outlive that pipeline);
    // read by the capture thread under the source mutex.
    GstRef<GstElement> m_appsrc;
};
