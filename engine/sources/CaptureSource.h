// A source bound to a capture device: the device's paths, its model, the capture caps filter
// and the start-up frame drop that hides the first unsettled frames of some devices.
#pragma once

#include <QString>

#include "Source.h"

class MEDIAFORGE_EXPORT CaptureSource : public Source {
public:
    CaptureSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode);
    ~CaptureSource() override;

    bool removeGraph(GstElement* pipeline) override;
    bool syncSourceWithGraph() override;
    // The real device path (the source chooses its capture element from it).
    virtual void setDevicePath(QString path);
    // The path under which the device monitor lists the device: the one the caller gave.
    virtual QString getDevicePathInDeviceMonitor();

    void setVirtualDevicePath(QString path) { m_virtualDevicePath = path; }
    QString getDevicePath() const { return m_devicePath; }
    // The device model (a VexaGstDevice::PRODUCT value; 0 for any other device).
    int getProduct() const { return m_product; }
    bool isEos() const { return m_eos; }

    // Drops every buffer leaving the element below the threshold (ns), then `count` more.
    bool dropData(GstElement* element, const quint64& threshold, int count);

protected:
    static GstPadProbeReturn dropProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    void removeDropProbe();

    int m_product = 0;
    GstElement* m_captureCapsFilter = nullptr;
    QString m_devicePath;
    QString m_virtualDevicePath;
    bool m_eos = false;
    gulong m_dropProbeId = 0;
    GstRef<GstPad> m_dropProbePad;
    quint64 m_dropThreshold = ~0ULL;
    int m_dropCount = 0;
};
