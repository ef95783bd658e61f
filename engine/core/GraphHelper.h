// Static helpers every graph, source, sink and device of the engine builds with: element,
// bin and pipeline builders over ElementDescriptor lists, pad and removal helpers, pipeline
// state changes. Failures return false or null and write one ERROR line; no Enter/Leave lines.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <gst/gst.h>

#include "ElementDescriptor.h"
#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

// Argument record of GraphHelper::generateGraphDotFile.
struct GraphDotFileParam {
    GstElement* bin;
    const char* fileName;
};

class MEDIAFORGE_EXPORT GraphHelper {
public:
    GraphHelper() = delete;

    // --- Element construction -----------------------------------------------------------
    static GstElement* addElementToPipeline(GstElement* bin, const char* factoryName, const char* name);
    static GstElement* addElementToPipeline(GstElement* bin, ElementDescriptor& descriptor);
    static bool createElement(GstElement** element, ElementDescriptor& descriptor);
    static bool setElementProperty(ElementDescriptor& descriptor);
    static bool connectElementSignal(ElementDescriptor& descriptor);

    static bool createBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createTransformBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createSinkBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createSourceBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createTransformElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createSinkElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createSourceElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createTransformPipeline(GstElement** pipeline, QList<ElementDescriptor>& list);
    static GstElement* createFakeSinkBin();

    // --- Pads ---------------------------------------------------------------------------
    static bool connect(GstPad* pad, GstElement* element);
    static bool disconnect(GstPad* pad);
    static bool addStaticGhostPadToBin(GstElement* bin, GstElement* element, const char* padName,
                                       const char* ghostName);
    static bool addGhostPadToBin(GstElement* bin, GstPad* pad, const char* name, bool activate);
    static bool checkElementHasPadLinked(GstElement* element, const char* direction);
    static bool isNoMoreSrcPad(GstElement* element);
    static void releaseTeePad(GstPad* pad);
    static GstElement* getBeforeElement(GstElement* element);
    static GstElement* getAfterElement(GstElement* element);

    // --- Removal and state --------------------------------------------------------------
    static bool removeElement(GstElement* bin, GstElement** element);
    static bool removeElement(GstElement** element);
    static bool changePipelineState(GstElement* element, GstState state);
    static bool changePipelineStateByThread(GstElement* element, GstState state);
    static int generateGraphDotFile(void* param);
    static bool isMainThread();

    // --- Platform element names (GraphHelperElementNames.cpp) ----------------------------
    // The one table from the element names the engine is written against (macOS elements and
    // upstream names our own stand-ins replace) to the factory names this platform builds.
    // Names without an entry come back unchanged.
    static QString getPlatformElementName(const QString& name);

    // --- Video back-end element names (GraphHelperBackend.cpp) ---------------------------
    // Factory names, caps memory features and formats by VIDEO_OUTPUT: Vulkan (1) has names of
    // its own, VAAPI (2) only its own video sink, everything else takes the OpenGL names.
    static QString getMixerUploadName(VIDEO_OUTPUT output);
    static QString getMixerDownloadName(VIDEO_OUTPUT output);
    static QString getMixerName(VIDEO_OUTPUT output);
    static QString getMixerMemoryName(VIDEO_OUTPUT output);
    static VIDEO_FORMAT getMixerFormat(VIDEO_OUTPUT output);
    static QString getGpuColorConvertName(VIDEO_OUTPUT output);
    static QString getBeautyfaceName(VIDEO_OUTPUT output);
    static QString getOverlayName(VIDEO_OUTPUT output);
    static QString getVideoSinkName(VIDEO_OUTPUT output);
    // Mixer "background" property value of a background choice, and the "custom-colors"
    // structure of a custom colour (new structure, owned by the caller).
    static int getBackgroundColorValue(Medora::VexaGstBackground::COLOR color);
    static GstStructure* getBackgroundColorCustomValue(const QColor& color);
    static bool needRotate(const VexaGstOverlayParam& param);
    static bool needFlip(const VexaGstOverlayParam& param);
    static bool needCrop(const VexaGstOverlayParam& param);

private:
    enum class GhostPads { None, Sink, Src, Both };
    static bool createGhostPaddedBin(GstElement** bin, QList<ElementDescriptor>& list, GhostPads pads,
                                     const char* function);
    static bool createElementOrBin(GstElement** element, QList<ElementDescriptor>& list, GhostPads pads,
                                   const char* binFailure, const char* function);
    static bool buildChain(GstElement* container, QList<ElementDescriptor>& list, const char* function);
};
