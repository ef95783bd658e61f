// Static helpers every graph, source, sink and device of the engine builds with: element,
// bin and pipeline builders over ElementDescriptor lists, pad and removal helpers, pipeline
// state changes. Failures return false or null and write one ERROR line; no Enter/Leave lines.
#pragma once

#include <QList>
#include <gst/gst.h>

#include "ElementDescriptor.h"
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

private:
    enum class GhostPads { None, Sink, Src, Both };
    static bool createGhostPaddedBin(GstElement** bin, QList<ElementDescriptor>& list, GhostPads pads,
                                     const char* function);
    static bool createElementOrBin(GstElement** element, QList<ElementDescriptor>& list, GhostPads pads,
                                   const char* binFailure, const char* function);
    static bool buildChain(GstElement* container, QList<ElementDescriptor>& list, const char* function);
};
