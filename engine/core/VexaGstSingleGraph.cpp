/*
 * Builds and runs the pipeline of a graph with one picture source, plus a variant whose audio
 * capture sources can join and leave a mixer while it plays. A camera is built in one pass: decode
 * output, landmark stage, optional beauty bin, then a tee, or for HDR a tee followed by a GPU
 * conversion. A film or network stream is only started there; its branches are made later, when
 * its pads are reported. The tee members record which path was built and decide where an output
 * gets its pad. Beauty changes hold m_reconnectLock until they complete.
 */
#include "VexaGstSingleGraph.h"

#include <QMutexLocker>

#include "AudioCaptureSource.h"
#include "ElementDescriptor.h"
#include "FilmSource.h"
#include "GlslRepository.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "NetworkSource.h"
#include "Source.h"
#include "UriMediaSource.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstLog.h"
#include "VideoCaptureSource.h"

namespace {
const char* kSingleTag = "SingleGraph";
const char* kSimpleTag = "SimpleGraph";

// Test and cast in one: a null source, another type or a failed cast gives null, so callers need
// no check of their own before the call.
VideoCaptureSource* asCamera(Source* source)
{
    return source && source->getType() == SOURCE_TYPE_VIDEO_CAPTURE ? dynamic_cast<VideoCaptureSource*>(source)
                                                                     : nullptr;
}

// Products whose cameras stamp frames with their own clock: their outputs keep that time.
bool runsOwnTime(int product)
{
    return product == 0 || product == 9 || product == 19 || product == 20 || product == 21;
}
} // namespace

// --- Single graph ---------------------------------------------------------------------------------

VexaGstSingleGraph::VexaGstSingleGraph() : VexaGstSingleGraph(GRAPH_TYPE_SINGLE, true) {}

VexaGstSingleGraph::VexaGstSingleGraph(GRAPH_TYPE type, bool previewEnabled) : VexaGstBaseGraph(type, previewEnabled)
{
}

VexaGstSingleGraph::~VexaGstSingleGraph()
{
    // A virtual call made in a destructor reaches this class's version, never a subclass's, so the
    // decoders and the pipeline are stopped while the members used for it still exist.
    stopGraph();
}

void VexaGstSingleGraph::stopGraph()
{
    // A film or stream is decoded outside the pipeline: it stops first, so that nothing pushes
    // into the pipeline's appsrc elements once they are released.
    QList<Source*> media;
    {
        // The lists are copied so that the lock is not held while the decoders stop.
        QMutexLocker locker(&m_kindListLock);
        media = m_filmSources + m_networkSources;
    }
    for (Source* source : qAsConst(media)) {
        if (auto* uri = dynamic_cast<UriMediaSource*>(source)) {
            uri->stopDecoding();
        }
    }
    VexaGstBaseGraph::stopGraph();
    m_hdrTee = nullptr; // it went with the pipeline
}

// Builds the source side of the graph. With a camera, video receives the element the rest of the
// graph links to; with a film or stream it is not written, because the picture's pad is known only
// later, in onFilmMediaFound(). Having no picture source is not an error.
bool VexaGstSingleGraph::getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio)
{
    VEXA_TRACE(kSingleTag, LOG_LEVEL_DEBUG);
    // getVideoTeeSrcPad() and getGraphVideoSourceInfo() take a set m_hdrTee as the sign of an HDR
    // graph, so a pointer from an earlier build must not survive into this one.
    m_hdrTee = nullptr;
    QList<Source*> sources;
    {
        QMutexLocker locker(&m_sourceListLock);
        // A copy is walked because needBeautyface(), called further down, takes the same lock.
        sources = m_graphSources;
    }
    VideoCaptureSource* camera = nullptr;
    Source* media = nullptr;
    for (Source* source : sources) {
        // The assignment resets camera to null for a source of another kind, so after the loop it
        // is set only if the break was taken. A camera wins over a film wherever it stands: for
        // the list film, camera, media is set first but then not used.
        if ((camera = asCamera(source))) {
            break;
        }
        const SOURCE_TYPE type = source->getType();
        if (!media && (type == SOURCE_TYPE_FILM || type == SOURCE_TYPE_NETWORK)) {
            media = source;
        }
    }
    if (camera) {
        bool ok = camera->createGraph(pipeline);
        GstElement* last = ok ? camera->getDecodeOutputElement() : nullptr;
        if (!ok || !last) {
            VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create video source graph");
            return false;
        }
        // Without a preview the decoded picture goes out as it is: no landmark stage, no beauty
        // bin and no tee. reconnectPreprocessorBin() later recognises this case by the missing
        // landmark element.
        if (!m_previewEnabled) {
            *video = last;
        } else {
            // last moves along the chain: each stage links behind it and then puts its own end
            // there, so a skipped beauty stage leaves the landmark element as the end.
            if (!connectFaceLandmark(camera, last, &last, false)) {
                return false;
            }
            camera->connectFaceDetectionSignal(true);
            if (needBeautyface(camera->getId()) && !connectBeautyface(camera, last, &last)) {
                return false;
            }
            if (camera->isHdrSource()) {
                if (!createHdrSourceGraph(last, video)) {
                    VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create hdr source graph");
                    return false;
                }
            } else if (!createPreviewSourceGraph(last, camera->getSourceInfo(), video)) {
                VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create preview source graph");
                return false;
            }
        }
    } else if (media && !startMediaSource(media)) {
        return false;
    }
    // Also reached when there is neither camera nor film, which allows a graph of sound alone.
    if (!getAudioCaptureElement(pipeline, audio)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create audio source graph");
        return false;
    }
    return true;
}

// Puts a new beauty bin behind previous and makes its end the new last. This is for a graph being
// built; a running one is changed by reconnectPreprocessorBin(), which needs the link swapped
// under flowing data.
bool VexaGstSingleGraph::connectBeautyface(VideoCaptureSource* camera, GstElement* previous, GstElement** last)
{
    GstElement* bin = nullptr;
    GstElement* beauty = nullptr;
    if (!createPreprocessorBin(&bin, &beauty, nullptr)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create beautyface bin");
        return false;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create beautyface bin");
        GstRef<GstElement>::adopt(bin).reset(); // never added: freed here
        return false;
    }
    if (!gst_element_link(previous, bin)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to link to beautyface bin");
        return false;
    }
    // The camera is told of the element before the two updates, which take no element as an
    // argument.
    camera->setBeautyfaceElement(beauty);
    m_animationElement = beauty;
    camera->updateBeautyFaceParam();
    camera->updateFaceEffectParam();
    updateEffectCfgFiles();
    *last = bin;
    return true;
}

// Makes the bin upload, convert, beauty, convert, download, capsfilter without adding it to a
// pipeline; that is left to the caller. The beauty element inside is returned as well, since
// settings and signals go to it and not to the bin.
bool VexaGstSingleGraph::createPreprocessorBin(GstElement** bin, GstElement** beauty, GstCaps* caps)
{
    QList<ElementDescriptor> list;
    // The order matters twice: it is the order of the links, and the beauty element is fetched
    // below by its position, 2. A stage put in front of it has to move that index.
    list << ElementDescriptor(GraphHelper::getMixerUploadName(m_videoOutput))
         << ElementDescriptor(GraphHelper::getGpuColorConvertName(m_videoOutput))
         << ElementDescriptor(GraphHelper::getBeautyfaceName(m_videoOutput))
         << ElementDescriptor(GraphHelper::getGpuColorConvertName(m_videoOutput))
         << ElementDescriptor(GraphHelper::getMixerDownloadName(m_videoOutput));
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    // Given caps fix the output format, so that what follows a running graph's new bin sees no
    // change; null caps allow raw video of any format. The string is a fresh allocation, and
    // g_free() accepts null.
    gchar* text = caps ? gst_caps_to_string(caps) : nullptr;
    filter.addProperty(QStringLiteral("caps"), text ? text : "video/x-raw");
    g_free(text);
    list << filter;
    if (!GraphHelper::createTransformElement(bin, list) || !*bin) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create beautyface bin");
        return false;
    }
    *beauty = list.at(2).getElement();
    // The handler id belongs to the element still held in m_animationElement, so it has to be
    // disconnected before the id is overwritten. The callers store the new element there only
    // after this method returns, which keeps id and element a pair.
    if (m_completeEffectHandlerId && m_animationElement) {
        g_signal_handler_disconnect(m_animationElement, m_completeEffectHandlerId);
    }
    m_completeEffectHandlerId = g_signal_connect(*beauty, "complete-effect", G_CALLBACK(completeEffect), this);
    return true;
}

// --- Film and network sources ----------------------------------------------------------------

bool VexaGstSingleGraph::startMediaSource(Source* source)
{
    auto* media = dynamic_cast<UriMediaSource*>(source);
    if (!media) {
        return false;
    }
    // The callback and signals are set before createGraph(), so that a pad found early is not
    // missed.
    media->setMediaCallback(mediaFoundCb, this);
    connectFilmSignals(source);
    if (!source->createGraph(m_pipeline)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create video source graph");
        // A failed build may have left some elements in the pipeline; the source takes them out
        // again.
        source->removeGraph(m_pipeline);
        return false;
    }
    return true;
}

// Plain function for the source to call; graph is the pointer startMediaSource() registered along
// with it. It answers false for a source that is neither film nor network stream.
bool VexaGstSingleGraph::mediaFoundCb(VEXA_MEDIA_TYPE type, GstPad* pad, void* graph, GstPad** outPad,
                                      MultipleOutputSource* source)
{
    auto* self = static_cast<VexaGstSingleGraph*>(graph);
    // A missing source is given a kind that the test below turns down, so onFilmMediaFound() can
    // use source without checking it.
    const SOURCE_TYPE kind = source ? source->getType() : SOURCE_TYPE_VIDEO_CAPTURE;
    if (kind == SOURCE_TYPE_FILM || kind == SOURCE_TYPE_NETWORK) {
        return self->onFilmMediaFound(type, pad, outPad, source);
    }
    return false;
}

// Links one newly found pad of a film or stream: sound to the mixer if there is one, picture
// through a converter to a new tee. It returns true on every path; a failed step shows only in the
// log, and outPad is always left null.
bool VexaGstSingleGraph::onFilmMediaFound(VEXA_MEDIA_TYPE type, GstPad* pad, GstPad** outPad,
                                          MultipleOutputSource* source)
{
    if (outPad) {
        *outPad = nullptr;
    }
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        GstElement* convert = nullptr;
        if (!m_audioMixer || !connectPadToAudioMixer(pad, &convert)) {
            // The single graph has no mixer: the film's sound stays with its own monitor.
            VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to connect to audio mixer");
            return true;
        }
        source->setConvertAudioBin(convert);
        source->setAudioSourceLastElement(convert);
        // An element added to a running pipeline does not take over its state by itself, and one
        // left stopped would not pass the sound on.
        gst_element_sync_state_with_parent(convert);
        return true;
    }
    if (type != VEXA_MEDIA_TYPE_VIDEO) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "unknown media type %d", static_cast<int>(type));
        return true;
    }
    // A decoded film may come in a format the preview cannot upload (10-bit 4:4:4, say): a
    // converter in front of the tee gives every branch a format it takes (it passes through
    // what they take as it is).
    GstElement* convert = GraphHelper::addElementToPipeline(m_pipeline, "videoconvert", nullptr);
    GstElement* tee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!convert || !tee) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create tee element");
        return true;
    }
    // Outputs come and go behind it: a moment without any must not stop the picture.
    g_object_set(tee, "allow-not-linked", TRUE, nullptr);
    if (!gst_element_link(convert, tee)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to link to tee element");
        return true;
    }
    // Started from the downstream end: first the tee, then the converter, and only afterwards is
    // the film's pad connected, so the first buffer meets elements that are ready for it.
    gst_element_sync_state_with_parent(tee);
    gst_element_sync_state_with_parent(convert);
    // getVideoTeeSrcPad() falls back to this tee when m_videoTee is not set, which is how outputs
    // reach a film's picture.
    m_captureVideoTee = tee;
    if (!GraphHelper::connect(pad, convert)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to connect to tee element");
        return true;
    }
    // getCaptureElement() had no video element to offer for a film, so the preview can be joined
    // only now that the tee exists and is fed.
    linkDeferredPreview(tee);
    return true;
}

// Adds the landmark element behind previous. The same variable may serve as previous and last:
// previous is a copy, and last is written only on success. With forBody the one element is
// registered as the body detector too.
bool VexaGstSingleGraph::connectFaceLandmark(Source* source, GstElement* previous, GstElement** last, bool forBody)
{
    GstElement* landmark = GraphHelper::addElementToPipeline(m_pipeline, "facesight", nullptr);
    if (!landmark) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, forBody ? "Failed to create facelandmark." : "failed to create facelandmark");
        return false;
    }
    if (!gst_element_link(previous, landmark)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, forBody ? "Failed to link to facelandmark." : "failed to link to facelandmark");
        return false;
    }
    source->setFaceLandmarkElement(landmark);
    if (forBody) {
        source->setBodyDetectElementInfo(landmark, VIDEO_FORMAT_BGR, true, true);
    }
    *last = landmark;
    return true;
}

// Without a mixer there is room for one audio capture source. None gives true with a null audio;
// one that does not decode is built and also gives true with a null audio; one that decodes puts
// the end of its conversion in audio; two or more give false before anything is built.
bool VexaGstSingleGraph::getAudioCaptureElement(GstElement* pipeline, GstElement** audio)
{
    if (audio) {
        *audio = nullptr;
    }
    int count = 0;
    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : qAsConst(m_graphSources)) {
            count += source->getType() == SOURCE_TYPE_AUDIO_CAPTURE ? 1 : 0;
        }
    }
    if (count > 1) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "audio source size more than one");
        return false;
    }
    if (count == 0) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_DEBUG, "There is no audio source");
        return true;
    }
    AudioCaptureSource* source = nullptr;
    {
        // The lock is taken a second time just for the lookup, so that createGraph() below runs
        // without it.
        QMutexLocker locker(&m_sourceListLock);
        for (Source* item : qAsConst(m_graphSources)) {
            if (item->getType() == SOURCE_TYPE_AUDIO_CAPTURE) {
                source = dynamic_cast<AudioCaptureSource*>(item);
                break;
            }
        }
    }
    if (!source || !source->createGraph(pipeline)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create audio graph");
        return false;
    }
    if (!source->isDecodeSource()) {
        return true;
    }
    // Without a mixer the sound goes to the outputs as it is, brought to the graph's format.
    GstElement* last = convertDecodedAudio(source, pipeline);
    if (!last) {
        return false;
    }
    source->setAudioSourceLastElement(last);
    if (audio) {
        *audio = last;
    }
    return true;
}

// Ends the camera branch in a tee and returns the tee itself, from which getVideoTeeSrcPad() later
// requests one more pad per call. The source info is not used.
bool VexaGstSingleGraph::createPreviewSourceGraph(GstElement* previous, const VexaGstSourceInfo&, GstElement** video)
{
    if (!previous) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "The input element is null.");
        if (video) {
            *video = nullptr;
        }
        return false;
    }
    m_videoTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_videoTee) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create video tee element");
        return false;
    }
    if (!gst_element_link(previous, m_videoTee)) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to link to tee element");
        return false;
    }
    *video = m_videoTee;
    return true;
}

// Puts a tee in front of the conversion: HDR outputs branch off there and get the picture
// unconverted, while video receives the end of the converted SDR branch.
bool VexaGstSingleGraph::createHdrSourceGraph(GstElement* previous, GstElement** video)
{
    if (!previous) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "The input element is null.");
        return false;
    }
    m_hdrTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    // Each step runs only if the one before succeeded, with ok carrying the result along, so one
    // cleanup at the end serves all failures.
    bool ok = m_hdrTee != nullptr;
    if (!ok) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create tee element");
    } else if (!(ok = gst_element_link(previous, m_hdrTee))) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to link source to tee element");
    } else if (!(ok = connectHdrToSdrGraph(m_hdrTee, video))) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to connect hdr to src graph");
    }
    if (!ok) {
        GraphHelper::removeElement(m_pipeline, &m_hdrTee);
    }
    return ok;
}

// Hangs the conversion chain on the tee in three passes: create all elements, set their
// properties, link them. A failure in any pass removes what was made. The queue at the head gives
// the branch its own thread, so that the GPU work does not hold up the tee's other branches.
bool VexaGstSingleGraph::connectHdrToSdrGraph(GstElement* tee, GstElement** last)
{
    struct Step {
        const char* factory;
        const char* failure;
    };
    // The positions are used below: 2 is the first capsfilter, 5 the shader, 7 the last
    // capsfilter. A row inserted or removed here shifts those indices.
    const Step steps[] = {
        {"queue", "failed to create queue element"},
        {"videoconvert", "failed to create videoconvert element"},
        {"capsfilter", "failed to create capsfilter element"},
        {"glupload", "failed to create glupload element"},
        {"glcolorconvert", "failed to create glcolorconvert element"},
        {"glshader", "failed to create glshader element"},
        {"gldownload", "failed to create gldownload element"},
        {"capsfilter", "failed to create capsfilter element"},
    };
    QList<GstElement*> made;
    // Returns false so that a failing step can leave with one statement. The loop variable is a
    // copy, so the list still holds the old pointers afterwards and must not be read again.
    auto undo = [&] {
        for (GstElement* element : made) {
            GraphHelper::removeElement(m_pipeline, &element);
        }
        return false;
    };
    for (const Step& step : steps) {
        GstElement* element = GraphHelper::addElementToPipeline(m_pipeline, step.factory, nullptr);
        if (!element) {
            VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "%s", step.failure);
            return undo();
        }
        made << element;
    }
    // The element keeps its own reference to the caps, so the one created here is given back at
    // once. The same goes for the second caps.
    GstCaps* nv12 = gst_caps_from_string("video/x-raw, format=NV12");
    g_object_set(made.at(2), "caps", nv12, nullptr);
    gst_caps_unref(nv12);
    // Caps without a memory feature mean system memory, so frames leave this branch in a form that
    // non-GL elements can read.
    GstCaps* raw = gst_caps_from_string("video/x-raw");
    g_object_set(made.at(7), "caps", raw, nullptr);
    gst_caps_unref(raw);
    if (!setHdrToSdrShader(made.at(5))) {
        return undo();
    }
    // Links pairwise from the tee on: tee to made[0], made[0] to made[1], and so on up to made[7],
    // which becomes the end of the branch.
    GstElement* previous = tee;
    for (GstElement* element : made) {
        if (!gst_element_link(previous, element)) {
            VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to link hdr to sdr graph");
            return undo();
        }
        previous = element;
    }
    *last = made.last();
    return true;
}

bool VexaGstSingleGraph::setHdrToSdrShader(GstElement* shader)
{
    // Name and type have to match the uniform declared in the shader text; the float arrives as a
    // double through the variable arguments, which is what G_TYPE_FLOAT reads.
    GstStructure* uniforms = gst_structure_new("uniforms", "u_maxLuminance", G_TYPE_FLOAT, 3000.0F, nullptr);
    if (!uniforms) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to create uniforms");
        return false;
    }
    GString* text = GlslRepository::createHdrToSdrShader();
    // The shader element copies both the structure and the text when they are set, so both are
    // freed right after.
    g_object_set(shader, "uniforms", uniforms, "fragment", text->str, nullptr);
    GlslRepository::freeShader(text);
    gst_structure_free(uniforms);
    return true;
}

// Gives a new copy of the info of the first picture source in list order, or null if there is
// none; the caller owns it. For the list microphone, film it is the film's.
VexaGstSourceInfo* VexaGstSingleGraph::getSourceInfo()
{
    QMutexLocker locker(&m_sourceListLock);
    for (Source* source : qAsConst(m_graphSources)) {
        const SOURCE_TYPE type = source->getType();
        if (type == SOURCE_TYPE_VIDEO_CAPTURE || type == SOURCE_TYPE_FILM || type == SOURCE_TYPE_NETWORK) {
            return new VexaGstSourceInfo(source->getSourceInfo());
        }
    }
    return nullptr;
}

void VexaGstSingleGraph::updateSourceInfo()
{
    // The new info is fetched before the old one is deleted. Without a picture source the member
    // becomes null, and getGraphVideoSourceInfo() then answers false.
    VexaGstSourceInfo* info = getSourceInfo();
    delete m_graphVideoSourceInfo;
    m_graphVideoSourceInfo = info;
}

// The caller receives its own copy and has to delete it. Changing the format for HDR touches that
// copy only; the stored info keeps the source's format.
bool VexaGstSingleGraph::getGraphVideoSourceInfo(VexaGstSourceInfo** info)
{
    if (!info) {
        return false;
    }
    if (!m_graphVideoSourceInfo) {
        *info = nullptr;
        return false;
    }
    *info = new VexaGstSourceInfo(*m_graphVideoSourceInfo);
    if (m_hdrTee) {
        (*info)->setVideoFormat(VIDEO_FORMAT_RGBA); // the picture after the GPU conversion
    }
    return true;
}

// Each call requests a new pad, which the caller has to release from the tee and unref. The format
// is ignored. Null means that the wanted tee was not built, or not yet, as with a film whose
// picture pad has not been found.
GstPad* VexaGstSingleGraph::getVideoTeeSrcPad(VIDEO_FORMAT, bool hdr)
{
    if (!hdr) {
        GstElement* tee = m_videoTee ? m_videoTee : m_captureVideoTee;
        return tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr;
    }
    if (!m_hdrTee) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "hdr tee not found");
        return nullptr;
    }
    return gst_element_request_pad_simple(m_hdrTee, "src_%u");
}

// The first film or camera in the list decides. A film gives true; a camera of product 9 gives
// false and one of product 1 gives true, by runsOwnTime(). Other sources are passed over, so a
// network stream alone ends in false.
bool VexaGstSingleGraph::doPerfectTime()
{
    QMutexLocker locker(&m_sourceListLock);
    for (Source* source : qAsConst(m_graphSources)) {
        if (source->getType() == SOURCE_TYPE_FILM) {
            return true;
        }
        if (VideoCaptureSource* camera = asCamera(source)) {
            return !runsOwnTime(camera->getProduct());
        }
    }
    return false;
}

void VexaGstSingleGraph::checkFilmSourceParam(bool& autoPlay)
{
    if (!autoPlay) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_WARNING, "single film mode only supports auto play");
        autoPlay = true;
    }
}

// Tells whether the beauty bin has to be in the chain; an id of -1 stands for the first camera.
// Chroma key removal counts too, as it is done in the same stage.
bool VexaGstSingleGraph::needBeautyface(int sourceId)
{
    QMutexLocker locker(&m_sourceListLock);
    VideoCaptureSource* camera = nullptr;
    for (Source* source : qAsConst(m_graphSources)) {
        VideoCaptureSource* candidate = asCamera(source);
        if (candidate && (sourceId == -1 || candidate->getId() == sourceId)) {
            camera = candidate;
            break;
        }
    }
    // An enabled animation needs the stage whatever the camera's settings are. With the animation
    // off and no matching camera the same return gives false.
    if (!camera || m_animationEnabled) {
        return m_animationEnabled;
    }
    return camera->needBeautyface()
           || (camera->isEnableRemoveBackground()
               && camera->getRemoveBackgroundType() == Medora::BG_REMOVAL_TYPE_CHROMA_KEY);
}

// --- The beauty stage while running --------------------------------------------------------------

void VexaGstSingleGraph::reconnectBeautyface(Source* source)
{
    reconnectPreprocessorBin(source);
}

void VexaGstSingleGraph::reconnectAnimation()
{
    Source* camera = nullptr;
    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : qAsConst(m_graphSources)) {
            if (asCamera(source)) {
                camera = source;
                break;
            }
        }
    }
    // The change starts after the list lock is released, since it waits for m_reconnectLock and
    // builds elements.
    if (camera) {
        reconnectPreprocessorBin(camera);
    }
}

void VexaGstSingleGraph::reconnectRemoveBackground(Source* source)
{
    auto* camera = asCamera(source);
    if (!camera) {
        return;
    }
    if (camera->getRemoveBackgroundType() == Medora::BG_REMOVAL_TYPE_RTX) {
        reconnectRtxBackgroundRemovalBin(source);
        return;
    }
    // reconnectPreprocessorBin() works as a toggle and would take an existing stage out, so it
    // must not be called while something else still needs that stage.
    if (!camera->isEnableRemoveBackground() && needBeautyface(source->getId())) {
        return; // the stage stays for the beauty or face effects
    }
    reconnectPreprocessorBin(source);
}

// Empty here: for the RTX type, reconnectRemoveBackground() ends in this call and leaves the
// running pipeline as it is.
void VexaGstSingleGraph::reconnectRtxBackgroundRemovalBin(Source*) {}

// Toggles the beauty bin of a running graph: a source that has a beauty element loses the bin, one
// without gets a new one behind its landmark stage. The change completes later, and
// m_reconnectLock stays held until then, so a second change waits. Every early return has to
// unlock it by hand; a scoped locker would release it too soon.
void VexaGstSingleGraph::reconnectPreprocessorBin(Source* source)
{
    m_reconnectLock.lock();
    GstElement* landmark = source ? source->getFaceLandmarkElement() : nullptr;
    if (!landmark) {
        // No camera branch with a landmark stage (preview off): nothing to change.
        m_reconnectLock.unlock();
        return;
    }
    if (GstElement* beauty = source->getBeautyfaceElement()) {
        g_object_set(landmark, "enable-face-landmark-detection", FALSE, nullptr);
        source->setBeautyfaceElement(nullptr);
        // The handler goes before its element does. Clearing both members keeps
        // createPreprocessorBin() from disconnecting the same handler again when the stage is next
        // put in.
        if (m_completeEffectHandlerId && m_animationElement) {
            g_signal_handler_disconnect(m_animationElement, m_completeEffectHandlerId);
        }
        m_completeEffectHandlerId = 0;
        m_animationElement = nullptr;
        // The beauty element sits inside the bin made by createPreprocessorBin(), so its parent is
        // what has to be removed. A parent that is the pipeline itself means there is no such bin,
        // and replacing it would hit the whole graph.
        const auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(beauty)));
        if (!parent || !GST_IS_BIN(parent.get()) || GST_ELEMENT(parent.get()) == m_pipeline) {
            m_reconnectLock.unlock();
            return;
        }
        // Without a callback the completion gives back m_reconnectLock.
        replaceElement(GST_ELEMENT(parent.get()), nullptr, m_pipeline, nullptr, nullptr);
        return;
    }
    GstRef<GstCaps> caps;
    // The format now flowing out of the landmark stage is fixed as the new bin's output. If
    // nothing has been negotiated yet the caps are null and the bin accepts any raw video.
    if (const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(landmark, "src"))) {
        caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(src.get()));
    }
    GstElement* bin = nullptr;
    GstElement* beauty = nullptr;
    const bool made = createPreprocessorBin(&bin, &beauty, caps.get());
    caps.reset();
    if (!made) {
        m_reconnectLock.unlock();
        return;
    }
    // Stored before the insertion starts, because replaceBeautyfaceCb() looks for the element to
    // decide whether there is a stage to set up.
    source->setBeautyfaceElement(beauty);
    m_animationElement = beauty;
    // The record now belongs to the callback, which deletes it and unlocks m_reconnectLock.
    insertElement(landmark, bin, m_pipeline, replaceBeautyfaceCb, new BeautyChange{this, source});
}

// Completion of an insertion. Settings are sent only after a success, but on a failure too the
// lock is given back and the record deleted; otherwise the next change would wait forever.
void VexaGstSingleGraph::replaceBeautyfaceCb(bool ok, void* record)
{
    auto* change = static_cast<BeautyChange*>(record);
    Source* source = change->source;
    if (!ok) {
        VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "failed to reconnect beautyface");
    }
    auto* camera = asCamera(source);
    if (camera && source->getBeautyfaceElement()) {
        if (ok) {
            camera->updateBeautyFaceParam();
            camera->updateFaceEffectParam();
        }
        if (camera->isEnableFaceEffect() || camera->isEnableFaceDetection()) {
            g_object_set(source->getFaceLandmarkElement(), "enable-face-landmark-detection", TRUE, nullptr);
        }
    }
    // The lock is reached through the record, so the unlock has to come before the delete.
    change->graph->m_reconnectLock.unlock();
    delete change;
}

// The one source is built with the graph: while it runs, nothing joins or leaves (said so
// rather than answered as done).
bool VexaGstSingleGraph::addDynamicSource(int sourceId, bool)
{
    VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "a single graph takes source %d before it runs, not while", sourceId);
    return false;
}

bool VexaGstSingleGraph::removeDynamicSource(int sourceId, RemoveSourceCallback, void*)
{
    VEXA_LOG(kSingleTag, LOG_LEVEL_ERROR, "a single graph keeps source %d while it runs", sourceId);
    return false;
}

// --- Simple graph ---------------------------------------------------------------------------------

VexaGstSimpleGraph::VexaGstSimpleGraph(bool previewEnabled) : VexaGstSingleGraph(GRAPH_TYPE_SIMPLE, previewEnabled) {}

VexaGstSimpleGraph::VexaGstSimpleGraph(GRAPH_TYPE type, bool previewEnabled) : VexaGstSingleGraph(type, previewEnabled)
{
}

VexaGstSimpleGraph::~VexaGstSimpleGraph() = default;

bool VexaGstSimpleGraph::getAudioCaptureElement(GstElement* pipeline, GstElement** audio)
{
    // The base graph's audio mixer, with the audio capture sources attached before the run.
    return VexaGstBaseGraph::getAudioCaptureElement(pipeline, audio);
}

// Only audio capture sources can join while the graph runs. False means the attach was not
// started; true means it is under way, with the result reported separately.
bool VexaGstSimpleGraph::addDynamicSource(int sourceId, bool async)
{
    Source* source = findSource(sourceId, -1);
    if (!source) {
        return false;
    }
    source->setCreateGraphMode(async);
    auto* microphone =
        source->getType() == SOURCE_TYPE_AUDIO_CAPTURE ? dynamic_cast<AudioCaptureSource*>(source) : nullptr;
    // Null for a wrong type as well as for a failed cast, so this one test covers both.
    if (!microphone) {
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "source type not supported [type: %d]", static_cast<int>(source->getType()));
        return false;
    }
    // A blocking attach takes one or two channels: 2 passes, 3 is refused. An asynchronous one has
    // no such limit here.
    if (!async && microphone->getChannel() > 2) {
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "not support sync mode if audio channel is more than 2");
        return false;
    }
    // The branch is built here; the attach worker links it to the mixer, lists it and reports
    // (by signal, or by giving back the completion lock of a blocking attach), as in the
    // picture-in-picture graph: a blocking attach answers only once the source really plays.
    if (!addAudioCaptureSource(microphone, async)) {
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "Failed to create an audio source graph.");
        return false;
    }
    return true;
}

bool VexaGstSimpleGraph::removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData)
{
    // The base graph has already taken the source out of its attached list.
    Source* source = findSource(sourceId, -1);
    if (!source) {
        return false;
    }
    if (source->getType() != SOURCE_TYPE_AUDIO_CAPTURE) {
        // Only audio capture sources leave through the mixer; the detach would never report.
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "source type not supported [type: %d]", static_cast<int>(source->getType()));
        return false;
    }
    // Here the callback is handed on and will carry the result. The returns of false above do not
    // pass it on, so the caller must not wait for it after one of them.
    disconnectSourceToAudioMixer(m_pipeline, source, callback, userData);
    return true;
}

bool VexaGstSimpleGraph::connectSourceToMixer(Source* source)
{
    if (!source->createGraph(m_pipeline)) {
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "failed to create graph");
        return false;
    }
    if (source->getType() != SOURCE_TYPE_AUDIO_CAPTURE) {
        VEXA_LOG(kSimpleTag, LOG_LEVEL_ERROR, "source type not supported [type: %d]", static_cast<int>(source->getType()));
        return false;
    }
    auto* microphone = dynamic_cast<AudioCaptureSource*>(source);
    // The cast is tested first, so a null microphone is never asked for its elements.
    return microphone && connectSourceToAudioMixer(microphone, microphone->getDecodeOutputElement(),
                                                   microphone->getConvertAudioBin());
}
