// The background removal stage of a camera branch: one element built for a removal kind and a
// video back end, and the removal parameters turned into that element's properties. Chroma key
// is our "vexaglchromakey" stage with OpenGL (platform/gst), else a "glshader" with the chroma-key
// shader; the model-based kind is a bin around
// "vexabackgroundremove" (our person segmentation element, platform/gst), which needs the
// segmentation model in its model folder.
#pragma once

#include <QString>
#include <gst/gst.h>

#include "VexaGstBgRemovalParam.h"
#include "VexaGstCommon.h"
#include "mediaforge_export.h"

namespace Medora {
namespace VideoProcessing {

class MEDIAFORGE_EXPORT RemoveBackground {
public:
    RemoveBackground() = default;
    ~RemoveBackground();
    RemoveBackground(const RemoveBackground&) = delete;
    RemoveBackground& operator=(const RemoveBackground&) = delete;

    // Builds the stage element for the kind; false (and a log line) when it cannot be made.
    bool createRemoveBackground(VIDEO_OUTPUT output, BG_REMOVAL_TYPE type);
    // Stores a copy of the parameter and applies it; a parameter of another kind than the
    // stage's, or a stage without element, is refused and the old parameter kept.
    bool updateParam(const VexaGstBgRemovalBaseParam* param);
    bool setChromaKeyParam(const VexaGstBgRemovalChromaKeyParam* param);
    bool setRtxParam(const VexaGstBgRemovalRtxParam* param);
    // The stage element with a new reference for the caller (null without one).
    GstElement* getElement();
    // The element the stage built, without a reference for the caller.
    GstElement* peekElement() const { return m_element; }
    // Forgets the element: the stage drops its own reference (a pipeline holding the element
    // keeps it alive).
    void removeElement();
    void setRtxBackgroundRemovalModelFolder(const QString& folder);
    // Whether the model-based removal can run with the model of a folder: the removal element
    // exists and has read the folder's model.
    static bool isModelFolderUsable(const QString& folder);
    int getType() const { return m_type; }
    const VexaGstBgRemovalBaseParam* getParam() const { return m_param; }
    // The chroma-key shader's uniforms for a parameter (null when the structure cannot be made),
    // and those of the parameter applied last (null unless a chroma-key parameter is applied).
    static GstStructure* chromaKeyUniforms(const VexaGstBgRemovalChromaKeyParam* param);
    GstStructure* appliedChromaKeyUniforms() const;
    // Chroma key: while the key is applied further down the branch (in the camera's
    // transformation pass), the stage passes frames through untouched instead of drawing them.
    void setKeyAppliedDownstream(bool downstream);
    bool isKeyAppliedDownstream() const { return m_keyDownstream; }
    // Whether the stage now hands on any picture untouched, the camera's YUY2 one as well (our
    // chroma-key stage while the key is applied downstream), so the upload need not convert it.
    bool passesAnyFormat() const { return m_ownKeyStage && m_keyDownstream; }

private:
    VexaGstBgRemovalBaseParam* m_param = nullptr;
    // The stage holds one strong reference of its own, taken when the element is made, so that
    // whoever takes the element out of a pipeline first never leaves the stage without one.
    GstElement* m_element = nullptr;
    GstElement* m_target = nullptr;
    int m_type = -1;
    bool m_keyDownstream = false;
    // The chroma-key stage is our "vexaglchromakey" (its "chroma-key"), not a "glshader".
    bool m_ownKeyStage = false;
};

} // namespace VideoProcessing
} // namespace Medora
