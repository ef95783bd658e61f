// The single-source overlay graph (graph kind 4): one camera processed on the GPU and placed on
// a canvas of fixed size by one transformation element, which also draws the background (and,
// on the Vulkan back end, the rotation keystone values and the grid). Exported; no program of
// the system builds it. On OpenGL the transformation is our stand-in "vexagltransformation":
// orientation, crop and background, the picture filling the canvas (placement is refused, as on
// every OpenGL graph of this kind; rotation keystone values and the grid are kept, not drawn).
//
//   camera -> face landmarks -> GPU upload -> [face effect] -> [perspective keystone]
//          -> transformation -> caps filter (canvas size) -> video tee
#pragma once

#include <QSize>

#include "VexaGstSingleGraph.h"

namespace Medora {
class VexaGstKeystoneCorrectionBaseParam;
}

namespace Medora::Graph {

class MEDIAFORGE_EXPORT VexaGstSingleOverlayGraph : public VexaGstSimpleGraph {
    Q_OBJECT
public:
    VexaGstSingleOverlayGraph(QSize overlaySize, bool previewEnabled);
    explicit VexaGstSingleOverlayGraph(bool previewEnabled);
    ~VexaGstSingleOverlayGraph() override;

    void stopGraph() override;
    bool setOverlayInfo(int sourceId, const VexaGstOverlayParam& param) override;
    VexaGstOverlayParam getOverlayInfo(int sourceId) override;
    bool setVideoMixerBackground(const Medora::VexaGstBackground& background) override;
    bool getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background) override;
    bool setShowGrid(bool show) override;
    bool updateKeystoneCorrection(int sourceId, float horizontal, float vertical) override;
    bool getKeystoneCorrectionSetting(int sourceId, float& horizontal, float& vertical) override;
    void applyKeystoneCorrection();
    // Exchanges the camera's keystone element; without a parameter and without an element there
    // is nothing to do (released at once, with an ERROR line).
    void reconnectKeystoneCorrection(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param) override;
    // The face effect element comes or goes behind the upload stage (or the hardware-model
    // removal stage when that is on); the animation effects live on the first camera's.
    void reconnectBeautyface(Source* source) override;
    void reconnectAnimation() override;

protected:
    bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) override;
    void updateSourceInfo() override {}
    void setOverlayInfo(Source* source, const VexaGstOverlayParam& param);
    bool connectGpuUpload(GstElement* pipeline, Source* source, GstElement* previous, GstElement** out);
    bool connectOverlay(GstElement* pipeline, GstElement* previous, GstElement** out, GstElement** transformation);
    GstElement* createBeautyFace(Source* source);
    bool connectBeautyFace(GstElement* pipeline, Source* source, GstElement* previous, GstElement** out);
    bool connectPerspectiveKeystoneCorrection(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param,
                                              GstElement** out);
    void setBackground(const Medora::VexaGstBackground& background);
    static void replaceKeystoneCb(bool ok, void* record);

    QSize m_overlaySize{-1, -1};
    GstElement* m_transformation = nullptr;
    GstElement* m_uploadTail = nullptr;
    Medora::VexaGstBackground m_background;
    float m_keystoneHorizontal = 0.0F;
    float m_keystoneVertical = 0.0F;
};

} // namespace Medora::Graph
