// Drawing over the preview picture (rectangle, quadrilateral, image) and the graph-level
// settings that graph kinds with a mixer implement (grid, background, placement).
//
//   preview bin: queue -> [upload, convert, scale] -> rectangle stage -> (image overlay)
//                -> (quadrilateral shader) -> window sink
//
// The rectangle stage is part of the preview bin from its build and passes the picture through
// undrawn while nothing is drawn over the preview (see applyPreviewScale); the image overlay and the
// quadrilateral shader come and go through the probe-based changes, which end within their
// bound when no data flows through the preview (the caller never waits for ever).
#include <QImage>
#include <QMutexLocker>

#include "ClassDescriptionHelper.h"
#include "GlslRepository.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "PreviewDrawers.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VexaGstRenderer.h"

namespace {
const char* kTag = "BaseGraph";

// Lives on the waiting caller's stack and is shared with the change's callback. That is sound
// because the caller does not return until the callback has given the lock back.
struct ChangeWait {
    VexaGstCompletionLock* lock;
    bool ok;
};

// Ends the wait started in insertElementAndWait or replaceElementAndWait. The result is written
// before the unlock because the unlock lets the waiter return, which ends the life of the
// ChangeWait; nothing may touch it afterwards.
void onChangeEnded(bool ok, void* data)
{
    auto* wait = static_cast<ChangeWait*>(data);
    wait->ok = ok;
    wait->lock->unlock();
}
} // namespace

// --- Waiting for a change ---------------------------------------------------------------------

bool VexaGstBaseGraph::insertElementAndWait(GstElement* previous, GstElement* element, GstElement* bin)
{
    // The caller must already hold m_reconnectLock. The lock() below then blocks until
    // onChangeEnded unlocks, so one lock both keeps changes apart and signals the end. On return
    // the caller holds it again and has to unlock it, whatever the result. Calling this without
    // the lock would let lock() succeed at once, and the change would later write into a dead
    // stack frame.
    ChangeWait wait{&m_reconnectLock, false};
    insertElement(previous, element, bin, onChangeEnded, &wait);
    m_reconnectLock.lock(); // the change gives it back when it ends
    return wait.ok;
}

// Same contract as insertElementAndWait: m_reconnectLock is held on entry and on return. A null
// element takes oldElement out without a successor, which is how the stop methods use it.
bool VexaGstBaseGraph::replaceElementAndWait(GstElement* oldElement, GstElement* element, GstElement* bin)
{
    ChangeWait wait{&m_reconnectLock, false};
    replaceElement(oldElement, element, bin, onChangeEnded, &wait);
    m_reconnectLock.lock();
    return wait.ok;
}

// --- Drawers ----------------------------------------------------------------------------------

QSize VexaGstBaseGraph::previewSurfaceSize()
{
    // The renderer's size counts only when both sides are positive. A renderer reporting 0x0, or
    // 640x0, falls back to the output resolution, so drawers do not get an empty surface from it.
    const QSize size = m_renderer ? m_renderer->getSize() : QSize();
    if (size.width() > 0 && size.height() > 0) {
        return size;
    }
    return m_outputResolution;
}

// The size drawers are constructed with. It comes from the graph's video source info and not from
// the window, whose size is passed separately on each draw or update.
QSize VexaGstBaseGraph::canvasSize()
{
    return m_graphVideoSourceInfo ? m_graphVideoSourceInfo->getSize() : m_outputResolution;
}

// Replaces the rectangle drawer under m_drawersLock, so a draw on another thread sees the old
// drawer or the new one, never a deleted one. A null element just drops the old drawer, after
// which drawRect reports an error.
void VexaGstBaseGraph::createRectDrawer(GstElement* element)
{
    QMutexLocker locker(&m_drawersLock);
    delete m_drawRect;
    m_drawRect = element ? new DrawRect(canvasSize(), element) : nullptr;
}

void VexaGstBaseGraph::deleteDrawers()
{
    QMutexLocker locker(&m_drawersLock);
    delete m_drawRect;
    m_drawRect = nullptr;
    delete m_drawQuad;
    m_drawQuad = nullptr;
    // Only forgotten, not released: this pointer is borrowed from the preview bin, while the two
    // drawers above are owned here.
    m_imageOverlay = nullptr;
}

// Hands a new surface size to whichever drawers exist. A missing drawer is normal, as the
// quadrilateral one exists only after a successful drawQuad.
void VexaGstBaseGraph::updateDrawers(const QSize& surface)
{
    QMutexLocker locker(&m_drawersLock);
    if (m_drawRect) {
        m_drawRect->update(surface);
    }
    if (m_drawQuad) {
        m_drawQuad->update(surface);
    }
}

void VexaGstBaseGraph::drawRect(const QRect& rect, const QColor& color)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Rect [%d %d %d %d] Color [%d %d %d]", rect.left(), rect.top(), rect.width(),
             rect.height(), color.red(), color.green(), color.blue());
    const QSize surface = previewSurfaceSize();
    {
        // The lock covers the check and the draw together, so the drawer cannot be replaced in
        // between. The scope ends before updatePreviewOverlaid, which is called with no drawer
        // lock held throughout these methods.
        QMutexLocker locker(&m_drawersLock);
        if (!m_drawRect) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Call startPreview before drawRect");
            return;
        }
        m_drawRect->draw(surface, rect, color);
    }
    updatePreviewOverlaid();
}

void VexaGstBaseGraph::stopDrawRect()
{
    {
        QMutexLocker locker(&m_drawersLock);
        if (m_drawRect) {
            m_drawRect->stop();
        }
    }
    updatePreviewOverlaid();
}

void VexaGstBaseGraph::drawQuad(const Medora::VexaGstQuad& quad, const QColor& color)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Quad: [%s] Color: [%d %d %d]",
             Medora::ClassDescriptionHelper::toString(quad).toUtf8().constData(), color.red(), color.green(),
             color.blue());
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Graph is not running.");
        return;
    }
    const QSize surface = previewSurfaceSize();
    // Held from the check for an existing drawer until the new one is stored, so two calls cannot
    // both insert a shader. It is also the lock that insertElementAndWait requires, and each exit
    // below has to give it back.
    m_reconnectLock.lock();
    {
        QMutexLocker locker(&m_drawersLock);
        // The shader is already in the preview: only its parameters change, and the pipeline is
        // left as it is.
        if (m_drawQuad) {
            m_drawQuad->draw(surface, quad, color);
            m_reconnectLock.unlock();
            return;
        }
    }
    GstElement* element = nullptr;
    if (m_videoOutput == VIDEO_OUTPUT_OPENGL) {
        element = gst_element_factory_make("glshader", nullptr);
        if (element) {
            // The shader starts with "enable" at 0, so it goes into the running preview switched
            // off until the draw call further down sets the quadrilateral.
            GstStructure* uniforms = gst_structure_new("uniforms", "enable", G_TYPE_INT, 0, nullptr);
            GString* shader = GlslRepository::createDrawQuadShader();
            g_object_set(element, "uniforms", uniforms, "fragment", shader->str, nullptr);
            // g_object_set takes no ownership of what it is given, so the shader text and the
            // uniforms are freed here, and only after the call that reads them.
            GlslRepository::freeShader(shader);
            gst_structure_free(uniforms);
        }
    } else if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        element = gst_element_factory_make("vexavulkandrawquad", nullptr);
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "drawQuad is not supported");
        m_reconnectLock.unlock();
        return;
    }
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create the quad drawing element");
        m_reconnectLock.unlock();
        return;
    }
    {
        // Ours until the drawer holds it.
        const auto held = GstRef<GstElement>::adopt(element);
        if (m_previewSink && m_previewBin) {
            bool inserted = false;
            // Looked up at each insertion because the neighbour varies: it may be the image
            // overlay. The quadrilateral goes directly in front of the sink and the image directly
            // behind the drawing element, so the quadrilateral is painted over the image whichever
            // was asked for first.
            if (const auto previous = GstRef<GstElement>::adopt(GraphHelper::getBeforeElement(m_previewSink))) {
                inserted = insertElementAndWait(previous.get(), element, m_previewBin);
            }
            if (inserted) {
                // m_drawersLock is taken only now, to store the pointer. Holding it during the
                // wait above would block updateDrawers and drawRect until the pipeline change
                // ended.
                QMutexLocker locker(&m_drawersLock);
                m_drawQuad = new Medora::DrawQuad(canvasSize(), element);
            } else {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to insert the quad drawing element");
            }
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "preview sink is null");
        }
    }
    {
        QMutexLocker locker(&m_drawersLock);
        // Still null when the insertion failed or there was no preview, so both failures end here
        // with the log line and no drawing.
        if (m_drawQuad) {
            m_drawQuad->draw(surface, quad, color);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Call startPreview before drawQuad");
        }
    }
    m_reconnectLock.unlock();
    updatePreviewOverlaid();
}

void VexaGstBaseGraph::stopDrawQuad()
{
    // Taken before the drawer is looked up, so a drawQuad in progress finishes first and its new
    // drawer is seen here. Without a drawer there is nothing to remove and the call ends quietly.
    m_reconnectLock.lock();
    Medora::DrawQuad* drawer = nullptr;
    {
        QMutexLocker locker(&m_drawersLock);
        drawer = m_drawQuad;
    }
    if (!drawer) {
        m_reconnectLock.unlock();
        return;
    }
    bool removed = false;
    if (const auto element = GstRef<GstElement>::adopt(drawer->getElement())) {
        removed = m_previewBin && replaceElementAndWait(element.get(), nullptr, m_previewBin);
    }
    QMutexLocker locker(&m_drawersLock);
    // The drawer is deleted only once its element has left the preview. Were it dropped after a
    // failed removal, the next drawQuad would insert a second shader beside the first.
    if (removed) {
        delete m_drawQuad;
        m_drawQuad = nullptr;
    } else {
        // The element stays in the preview, drawing nothing; the next drawQuad uses it again.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove the quad drawing element");
        m_drawQuad->stop();
    }
    // Released by hand, ahead of the end of scope, so that updatePreviewOverlaid runs with neither
    // lock held.
    locker.unlock();
    m_reconnectLock.unlock();
    updatePreviewOverlaid();
}

void VexaGstBaseGraph::drawImage(QString path, const QRect& rect, double alpha)
{
    // Loads the picture just to test it, before anything changes: a bad path leaves an image
    // already shown as it was.
    if (QImage(path).isNull()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid image");
        return;
    }
    // The overlay element is inserted once and kept. Later calls skip to the property changes
    // below, so changing the picture or its place does not relink the preview.
    if (!m_imageOverlay) {
        if (!m_running || !m_previewDrawElement || !m_previewBin) {
            // The overlay goes behind the preview's drawing element: without a preview, nowhere.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Call startPreview before drawImage");
            return;
        }
        m_reconnectLock.lock();
        const QByteArray name = GraphHelper::getOverlayName(m_videoOutput).toUtf8();
        GstElement* element = gst_element_factory_make(name.constData(), nullptr);
        if (!element) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s element", name.constData());
            m_reconnectLock.unlock();
            return;
        }
        {
            const auto held = GstRef<GstElement>::adopt(element);
            if (insertElementAndWait(m_previewDrawElement, element, m_previewBin)) {
                m_imageOverlay = element; // the preview bin holds it
            } else {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to insert the image overlay element");
            }
        }
        m_reconnectLock.unlock();
        // A failed insertion leaves the pointer null, and the properties below need an element to
        // be set on.
        if (!m_imageOverlay) {
            return;
        }
        updatePreviewOverlaid();
    }
    g_object_set(m_imageOverlay, "location", path.toUtf8().constData(), nullptr);
    updateImageOverlayParam(rect, alpha);
}

void VexaGstBaseGraph::updateImageOverlayParam(QRect rect, double alpha)
{
    if (!m_imageOverlay) {
        return;
    }
    // QRect's right() is left + width - 1, so the + 1 restores the width: left 10 and width 100
    // give right 109, and 109 - 10 + 1 = 100. Height works the same way.
    g_object_set(m_imageOverlay, "offset-x", rect.left(), "offset-y", rect.top(), "overlay-width",
                 rect.right() - rect.left() + 1, "overlay-height", rect.bottom() - rect.top() + 1, "alpha", alpha,
                 nullptr);
}

void VexaGstBaseGraph::getImageOverlayParam(QRect& rect, double& alpha)
{
    // Without an overlay both outputs keep the values the caller passed in, so the caller should
    // initialise them.
    if (!m_imageOverlay) {
        return;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    g_object_get(m_imageOverlay, "offset-x", &x, "offset-y", &y, "overlay-width", &width, "overlay-height", &height,
                 "alpha", &alpha, nullptr);
    // The reverse of updateImageOverlayParam: offset 10 and width 100 set right to 109. All four
    // edges are written, so nothing of the caller's old rectangle remains.
    rect.setLeft(x);
    rect.setTop(y);
    rect.setRight(x + width - 1);
    rect.setBottom(y + height - 1);
}

void VexaGstBaseGraph::stopDrawImage()
{
    if (!m_imageOverlay) {
        return;
    }
    m_reconnectLock.lock();
    {
        // A reference of our own keeps the element alive after the bin lets go of it, until the
        // removal has ended.
        const auto element = GstRef<GstElement>::ref(m_imageOverlay);
        // Cleared before the wait, so that updateImageOverlayParam and getImageOverlayParam do
        // nothing while the element is being taken out.
        m_imageOverlay = nullptr;
        if (!m_previewBin || !replaceElementAndWait(element.get(), nullptr, m_previewBin)) {
            // Still in the preview: it stays known, so that a later stop can take it out.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove the image overlay element");
            m_imageOverlay = element.get();
        }
    }
    m_reconnectLock.unlock();
    updatePreviewOverlaid();
}

// --- Graph settings -----------------------------------------------------------------------------

bool VexaGstBaseGraph::showGrid(bool show)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Show Grid [%s]", show ? "Show" : "Hide");
    const bool ok = setShowGrid(show);
    // The setting is remembered only when the graph accepted it. With the default setShowGrid,
    // which refuses, m_showGridSetting keeps its former value.
    if (ok) {
        m_showGridSetting = show;
    }
    return ok;
}

// Default for graph kinds that draw no grid; a kind that has one overrides it and returns true on
// success.
bool VexaGstBaseGraph::setShowGrid(bool)
{
    return false;
}

bool VexaGstBaseGraph::updateVideoMixerBackground(const Medora::VexaGstBackground& background)
{
    // Changing the background needs a running graph, whereas getVideoMixerBackground below can be
    // asked at any time.
    if (!m_running) {
        return false;
    }
    return setVideoMixerBackground(background);
}

bool VexaGstBaseGraph::getVideoMixerBackground(Medora::VexaGstBackground& background)
{
    return getVideoMixerBackgroundSetting(background);
}

bool VexaGstBaseGraph::setVideoMixerBackground(const Medora::VexaGstBackground&)
{
    return false;
}

// The default leaves the caller's background untouched, so it means something only when the result
// is true.
bool VexaGstBaseGraph::getVideoMixerBackgroundSetting(Medora::VexaGstBackground&)
{
    return false;
}

bool VexaGstBaseGraph::setOverlayInfo(int, const VexaGstOverlayParam&)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported API in graph type %d", static_cast<int>(getType()));
    return false;
}

// Returns a default-constructed parameter when unsupported; apart from the log, the caller gets no
// sign of failure.
VexaGstOverlayParam VexaGstBaseGraph::getOverlayInfo(int)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported API in graph type %d", static_cast<int>(getType()));
    return VexaGstOverlayParam();
}

int VexaGstBaseGraph::getTransformationValue(const VexaGstOverlayParam::SOURCE_ROTATE& rotate,
                                             const VexaGstOverlayParam::SOURCE_FLIP& flip)
{
    return getTransformationValue(static_cast<int>(rotate), static_cast<int>(flip));
}

int VexaGstBaseGraph::getTransformationValue(int rotate, int flip)
{
    // Rows are the rotation and columns the flip, both 0 to 3. Rotate 1 with flip 2 gives 2003.
    // Column 0 equals the rotation itself, matching getRotateValue.
    static const int table[4][4] = {
        {0, 4, 5, 2000},
        {1, 2002, 2003, 2004},
        {2, 2006, 2007, 2008},
        {3, 2010, 2011, 2012},
    };
    // Values outside 1 to 3 count as 0, which also keeps the table index in range: rotate 5 with
    // flip 1 reads row 0, column 1 and gives 4.
    const int r = rotate >= 1 && rotate <= 3 ? rotate : 0;
    const int f = flip >= 1 && flip <= 3 ? flip : 0;
    return table[r][f];
}

int VexaGstBaseGraph::getRotateValue(int rotate)
{
    return rotate >= 1 && rotate <= 3 ? rotate : 0;
}

int VexaGstBaseGraph::getFlipValue(int flip)
{
    // For a flip without rotation. Flips 1 and 2 match row 0 of the table above, but flip 3 gives
    // 2 here and 2000 there, so the two methods cannot stand in for each other.
    switch (flip) {
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 2;
    default:
        return 0;
    }
}
