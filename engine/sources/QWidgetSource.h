// A widget of the application, grabbed on a Qt timer in the thread that made the source and
// pushed as RGBA frames through an appsrc, only while the appsrc asks for data. A widget that
// changes size gets new caps before its first frame of the new size.
#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <atomic>

#include "Source.h"

class MEDIAFORGE_EXPORT QWidgetSource : public QObject, public Source {
    Q_OBJECT
public:
    QWidgetSource(int id, QWidget* widget, int captureInterval);
    ~QWidgetSource() override;

    bool removeGraph(GstElement* pipeline) override;
    VexaGstSourceInfo getSourceInfo() override;
    bool syncSourceWithGraph() override;

public Q_SLOTS:
    void captureFrame();
    void stopCapture();

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    bool setSourceCaps(QSize size);
    int frameRateNumerator() const;
    static void needData(GstElement* appsrc, unsigned int length, void* source);
    static void enoughData(GstElement* appsrc, void* source);

    QWidget* m_widget;
    int m_captureInterval;
    QTimer m_captureTimer;
    std::atomic<bool> m_needData{false};
    // The appsrc, with a reference of our own: a tick may come after the graph's pipeline went.
    GstRef<GstElement> m_appsrc;
};
