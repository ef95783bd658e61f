// One window of another application, captured by the "screengrabsrc" element (chosen by its
// owner and title) and filtered to RGB caps of the window's size. The element reports size
// changes; the source records them and emits windowSizeChanged, and the graph rebuilds it.
//
//   screengrabsrc (window-owner, window-name, capture-interval) ─> capsfilter (RGB, W x H)
#pragma once

#include <QObject>

#include "Source.h"

class MEDIAFORGE_EXPORT WindowCaptureSource : public QObject, public Source {
    Q_OBJECT
public:
    WindowCaptureSource(int id, const VexaGstWindow& window, int captureInterval);
    ~WindowCaptureSource() override;

    bool removeGraph(GstElement* pipeline) override;
    VexaGstSourceInfo getSourceInfo() override;
    bool syncSourceWithGraph() override;

    VexaGstWindow getWindow() const { return m_window; }

Q_SIGNALS:
    void windowSizeChanged(Source* source);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    bool createSource();
    // The caps of the captured pictures (RGB at the window's size).
    QString sourceCaps();
    void disconnectCapturedSize();
    static void windowSizeChangedInternal(GstElement* element, int width, int height, void* source);

    VexaGstWindow m_window;
    int m_captureInterval;
    unsigned long m_capturedSizeHandler = 0;
    GstElement* m_capsFilter = nullptr;
    // The capture element, with a reference of our own: its signal handler is taken off it even
    // when the graph's pipeline went first.
    GstElement* m_grabber = nullptr;
};
