// The root of every input a graph mixes. A source builds its own branch of elements inside the
// graph's pipeline (createGraph), hands the graph the element whose output feeds a mixer
// (getDecodeOutputElement), keeps the elements the graph adds behind it, and takes its branch
// out again (removeGraph). Concrete kinds supply onCreateGraph and, when they decode, onDecodeSource.
//
//   multiple-output source:  [own chain] -> tee -+-> queue -> fakesink   (until a consumer comes)
//                                                +-> decode queue -> [decode chain] -> output
//   single-output source:    [own chain] -> [decode chain] -> output
#pragma once

#include <QMutex>
#include <gst/gst.h>

#include "GstRef.h"
#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "VexaGstSourceTypes.h"
#include "mediaforge_export.h"

namespace Medora {
class VexaGstKeystoneCorrectionBaseParam;
}

class MEDIAFORGE_EXPORT Source {
public:
    Source(int id, SOURCE_TYPE type, bool multipleOutput, bool decode);
    virtual ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Builds the branch into the pipeline: onCreateGraph, then the source tee (multiple
    // output) and the decode chain (decode flag).
    bool createGraph(GstElement* pipeline);
    // Takes the source's own elements out of the pipeline and forgets the graph's; always true.
    virtual bool removeGraph(GstElement* pipeline);
    // Sets every pad of the source's elements flushing and wakes whatever waits at one (a
    // probe's block, a push, a query), so that taking the elements out next never waits for a
    // streaming thread held at a blocked pad further down the branch. Only before removeGraph.
    void flushGraph();
    // Brings the branch's elements to the pipeline's state.
    virtual bool syncSourceWithGraph();
    virtual VexaGstSourceInfo getSourceInfo();
    virtual void setOverlayParam(const VexaGstOverlayParam& param);
    // Consumers of the source tee (outputs that take the source's media directly).
    virtual bool addSourceSink();
    virtual bool removeSourceSink();
    virtual bool removeFakeSinkBin();

    VexaGstOverlayParam getOverlayParam();

    int getId() const { return m_id; }
    SOURCE_TYPE getType() const { return m_type; }
    MEDIA_FORMAT getMediaFormat() const { return m_mediaFormat; }
    bool isMultipleOutput() const { return m_multipleOutput; }
    bool isDecodeSource() const { return m_decode; }

    GstElement* getSourceElement() const { return m_sourceElement; }
    GstElement* getDecodeOutputElement() const { return m_decodeOutputElement; }
    GstElement* getSourceTeeElement() const { return m_tee; }
    GstElement* getUpload() const { return m_upload; }
    GstElement* getRotateElement() const { return m_rotateElement; }
    GstElement* getFlipElement() const { return m_flipElement; }
    GstElement* getCropElement() const { return m_cropElement; }
    GstElement* getVideoPreprocessorBin() const { return m_videoPreprocessorBin; }
    GstElement* getVideoPreprocessorBin2() const { return m_videoPreprocessorBin2; }
    GstElement* getKeystone() const { return m_keystoneElement; }
    GstElement* getFaceLandmarkElement() const { return m_faceLandmarkElement; }
    GstElement* getBeautyfaceElement() const { return m_beautyFaceElement; }
    GstElement* getAudioSourceLastElement() const { return m_audioSourceLastElement; }
    GstElement* getP010Convert() const { return m_p010Convert; }

    void setUpload(GstElement* element) { m_upload = element; }
    void setP010Convert(GstElement* element) { m_p010Convert = element; }
    void setRotateElement(GstElement* element) { m_rotateElement = element; }
    void setFlipElement(GstElement* element) { m_flipElement = element; }
    void setCropElement(GstElement* element) { m_cropElement = element; }
    void setVideoPreprocessorBin(GstElement* element) { m_videoPreprocessorBin = element; }
    void setVideoPreprocessorBin2(GstElement* element) { m_videoPreprocessorBin2 = element; }
    virtual void setKeystone(GstElement* element) { m_keystoneElement = element; }
    void setFaceLandmarkElement(GstElement* element) { m_faceLandmarkElement = element; }
    virtual void setBeautyfaceElement(GstElement* element) { m_beautyFaceElement = element; }
    virtual void setAudioSourceLastElement(GstElement* element) { m_audioSourceLastElement = element; }

    void setBodyDetectElementInfo(GstElement* element, VIDEO_FORMAT format, bool gpuSamples, bool noDownload);
    GstElement* getBodyDetectElement() const { return m_bodyDetectElement; }
    VIDEO_FORMAT getBodyDetectFormat() const { return m_bodyDetectFormat; }

    // The mixer request pad the graph linked this source to; the source takes over the
    // reference that comes with the pad and drops it when the pad is replaced or at destruction.
    GstPad* getMixerSinkPad() const { return m_mixerSinkPad.get(); }
    void setMixerSinkPad(GstPad* pad);
    // The element that feeds the mixer pad, with a reference the caller drops; null without a pad.
    GstElement* getElementBeforeVideoMixer() const;

    // True when the graph adds the source without waiting for it.
    void setCreateGraphMode(bool asynchronous) { m_createGraphAsync = asynchronous; }
    bool getCreateGraphMode() const { return m_createGraphAsync; }

    // Keystone correction: the source owns the parameter it is given (null switches it off).
    void setKeystoneCorrection(Medora::VexaGstKeystoneCorrectionBaseParam* param);
    bool isEnableKeystoneCorrection() const { return m_keystoneParam != nullptr; }
    Medora::VexaGstKeystoneCorrectionBaseParam* getKeystoneCorrectionParam() const { return m_keystoneParam; }
    void getKeystoneCorrectionParam(float& horizontal, float& vertical) const;
    void clearData();
    // Sets the keystone element's uniforms from a perspective parameter (source size, inverse
    // matrix, output rectangle); nothing for another kind, without an element or a size.
    void updateKeystoneCorrection(const Medora::VexaGstKeystoneCorrectionBaseParam* param);
    // Finds the document's corners on the next frame of the decode output. False when no
    // document is found, when no frame comes within kQuadDetectionTimeoutMs, or while another
    // detection runs; quad is then left as it was.
    bool detectKeystoneCorrectionPoints(Medora::VexaGstQuad& quad);
    static constexpr int kQuadDetectionTimeoutMs = 3000;

protected:
    // The concrete source makes and links its elements in m_pipeline and returns the last one
    // (it may leave it null); false on failure.
    virtual bool onCreateGraph(GstElement** last) = 0;
    // Builds the decode chain from the element and sets the decode output element.
    virtual bool onDecodeSource(GstElement* element);
    virtual bool connectSourceTee(GstElement* element);
    // Called when the keystone element comes, goes or takes new uniforms: a source that can draw
    // the warp in a pass it has anyway takes it over there.
    virtual void placeKeystone() {}

    // Removes the element from the pipeline (state locked, NULL, out of the bin) and clears it.
    void takeOut(GstElement** element);
    // The graph of a generated picture: the source element, then a capsfilter of the caps text
    // in *filter, linked; *last is the filter. Failures are logged under the source's tag.
    bool linkSourceToCapsFilter(const QString& caps, GstElement** filter, GstElement** last, const char* tag);
    void setSourceInfoLocked(QSize size, int numerator, int denominator, VIDEO_FORMAT format);

    static GstPadProbeReturn removeFakeSinkProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    // Blocks the tee pad that feeds a fake branch and, in the probe, unlinks it, gives the pad
    // back and takes `queue` and `sink` out of the pipeline (clearing both pointers).
    void removeFakeBranchAt(GstPad* teePad, GstElement** queue, GstElement** sink);
    bool rebuildFakeSinkBranch(GstElement* tee, GstElement** queue, GstElement** fakeSink);

    QMutex m_sourceMutex;
    GstElement* m_pipeline = nullptr;
    GstElement* m_sourceElement = nullptr;
    GstElement* m_decoder = nullptr;
    GstElement* m_decodeOutputElement = nullptr;
    GstElement* m_faceLandmarkElement = nullptr;
    GstElement* m_upload = nullptr;
    GstElement* m_p010Convert = nullptr;
    GstElement* m_beautyFaceElement = nullptr;
    GstElement* m_rotateElement = nullptr;
    GstElement* m_flipElement = nullptr;
    GstElement* m_cropElement = nullptr;
    GstElement* m_videoPreprocessorBin = nullptr;
    GstElement* m_videoPreprocessorBin2 = nullptr;
    GstElement* m_audioSourceLastElement = nullptr;
    GstElement* m_bodyDetectElement = nullptr;
    VexaGstOverlayParam m_overlayParam;
    VexaGstSourceInfo m_sourceInfo;
    GstElement* m_tee = nullptr;
    bool m_multipleOutput;
    bool m_decode;
    int m_sinkCount = 0;
    GstElement* m_fakeQueue = nullptr;
    GstElement* m_fakeSink = nullptr;
    MEDIA_FORMAT m_mediaFormat = MEDIA_FORMAT_UNKNOWN;
    VIDEO_FORMAT m_bodyDetectFormat = VIDEO_FORMAT_RGB;
    bool m_bodyDetectGpu = true;
    bool m_bodyDetectNoDownload = false;
    bool m_createGraphAsync = true;
    SOURCE_TYPE m_type;
    int m_id;
    GstElement* m_decodeQueue = nullptr;
    GstRef<GstPad> m_mixerSinkPad;
    float m_keystoneHorizontal = 0.0F;
    float m_keystoneVertical = 0.0F;
    Medora::VexaGstKeystoneCorrectionBaseParam* m_keystoneParam = nullptr;
    GstElement* m_keystoneElement = nullptr;
    bool m_quadFound = false;
    Medora::VexaGstQuad m_detectedQuad;
    QMutex m_quadMutex;
};
