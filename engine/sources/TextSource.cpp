/*
 * Builds a GStreamer branch that draws a caption with a textoverlay element, and keeps that
 * element in step with the caption's settings. setTextParam stores the parameters and passes on
 * just the groups that changed; while no graph exists the update methods do nothing, and
 * onCreateGraph later applies the stored values in full. For scrolling, move turns a step counter
 * and the marquee parameters into an offset for the overlay. move and removeGraph share
 * m_marqueeLock, so the overlay pointer is cleared before its element is taken down.
 */
#include "TextSource.h"

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "TextSource";
}

TextSource::TextSource(int id, bool marqueeMode, VexaGstFrameRate frameRate, bool multipleOutput, bool decode)
    : Source(id, SOURCE_TYPE_MARQUEE, multipleOutput, decode), m_marqueeMode(marqueeMode), m_frameRate(frameRate)
{
}

TextSource::~TextSource() = default;

// The style pieces bring their own leading space, so bold and italic at size 32 give "Sans  Bold
// Italic 32". The three-argument arg fills its places in one pass, so a family name that contains
// "%2" stays as it is.
QString TextSource::fontDescription(const VexaGstTextParam& param)
{
    QString style;
    if (param.bold) {
        style = QStringLiteral(" Bold");
    }
    if (param.italic) {
        style += QStringLiteral(" Italic");
    }
    return QStringLiteral("%1 %2 %3").arg(param.family, style, QString::number(param.size));
}

// The numbers are those of textoverlay's halignment enum: 0 left, 1 center, 2 right. An unknown
// value falls back to left.
int TextSource::horizontalAlignmentValue(int alignment)
{
    switch (alignment) {
    case VexaGstTextParam::ALIGN_CENTER: return 1;
    case VexaGstTextParam::ALIGN_RIGHT: return 2;
    default: return 0;
    }
}

// textoverlay's valignment enum does not run from top to bottom: 1 is bottom, 2 is top and 4 is
// center. 0 would mean baseline, so the fallback to top has to be 2.
int TextSource::verticalAlignmentValue(int alignment)
{
    switch (alignment) {
    case VexaGstTextParam::ALIGN_MIDDLE: return 4;
    case VexaGstTextParam::ALIGN_BOTTOM: return 1;
    default: return 2;
    }
}

void TextSource::setTextParam(VexaGstTextParam param)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const VexaGstTextParam& old = m_textParam;
    // These four fields make up one font-desc string, so a change of one sends the whole string
    // again.
    if (param.family != old.family || param.bold != old.bold || param.italic != old.italic || param.size != old.size) {
        updateFontDesc(param);
    }
    if (param.text != old.text) {
        updateText(param.text);
    }
    if (param.textColor != old.textColor) {
        updateTextColor(param.textColor);
    }
    if (param.outline != old.outline || param.outlineColor != old.outlineColor) {
        updateOutline(param.outline, param.outlineColor);
    }
    if (param.horizontalAlignment != old.horizontalAlignment) {
        updateHorizontalAlignment(param.horizontalAlignment);
    }
    if (param.verticalAlignment != old.verticalAlignment) {
        updateVerticalAlignment(param.verticalAlignment);
    }
    // Stored last: old is a reference to m_textParam, so an earlier assignment would make the
    // comparisons find no change.
    m_textParam = param;
}

VexaGstTextParam TextSource::getTextParam()
{
    return m_textParam;
}

void TextSource::setMarqueeParam(VexaGstMarqueeParam param)
{
    QMutexLocker locker(&m_marqueeLock);
    // Takes effect at the next move, which reads it under the same lock. m_step is kept, so a
    // running pass goes on from its step count.
    m_marqueeParam = param;
}

VexaGstMarqueeParam TextSource::getMarqueeParam()
{
    QMutexLocker locker(&m_marqueeLock);
    return m_marqueeParam;
}

void TextSource::updateText(QString text)
{
    if (m_textOverlay) {
        // The temporary UTF-8 bytes live until the call returns, and the overlay keeps its own
        // copy of the string.
        g_object_set(m_textOverlay, "text", text.toUtf8().constData(), nullptr);
    }
}

void TextSource::updateFontDesc(const VexaGstTextParam& param)
{
    if (m_textOverlay) {
        g_object_set(m_textOverlay, "font-desc", fontDescription(param).toUtf8().constData(), nullptr);
    }
}

void TextSource::updateTextColor(unsigned int color)
{
    if (m_textOverlay) {
        // textoverlay reads the colour as ARGB: 0xFFFF0000 is opaque red, and a top byte of 0
        // makes the text invisible.
        g_object_set(m_textOverlay, "color", color, nullptr);
    }
}

void TextSource::updateOutline(bool outline, unsigned int color)
{
    if (m_textOverlay) {
        g_object_set(m_textOverlay, "draw-outline", static_cast<gboolean>(outline), nullptr);
        g_object_set(m_textOverlay, "outline-color", color, nullptr);
    }
}

void TextSource::updateHorizontalAlignment(VexaGstTextParam::HORIZONTAL_ALIGNMENT alignment)
{
    if (m_textOverlay) {
        g_object_set(m_textOverlay, "halignment", horizontalAlignmentValue(alignment), nullptr);
    }
}

void TextSource::updateVerticalAlignment(VexaGstTextParam::VERTICAL_ALIGNMENT alignment)
{
    if (m_textOverlay) {
        g_object_set(m_textOverlay, "valignment", verticalAlignmentValue(alignment), nullptr);
    }
}

void TextSource::setDisplaySize(int width, int height)
{
    if (m_textOverlay) {
        // g_object_set takes variable arguments and converts nothing, so the values are cast to
        // the unsigned type here.
        g_object_set(m_textOverlay, "display-width", static_cast<guint>(width), "display-height",
                     static_cast<guint>(height), nullptr);
    }
}

void TextSource::setTextPosition(int x, int y)
{
    if (m_textOverlay) {
        // In marquee mode the next move overwrites the offset of the axis it scrolls along.
        g_object_set(m_textOverlay, "deltax", x, "deltay", y, nullptr);
    }
}

bool TextSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const VexaGstOverlayParam overlay = getOverlayParam();
    const int width = overlay.width;
    const int height = overlay.height;
    auto capsText = [&](int numerator, int denominator) {
        return QStringLiteral("video/x-raw, width=%1, height=%2,framerate=%3/%4")
            .arg(width)
            .arg(height)
            .arg(numerator)
            .arg(denominator)
            .toUtf8();
    };
    // The byte arrays are named variables because the descriptors get bare pointers to them, which
    // must stay valid until the bin is built.
    const QByteArray canvasCaps = m_marqueeMode ? capsText(m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD())
                                                : capsText(1, 1);
    // The overlay draws static text at this low rate, and videorate repeats the result. With an
    // output of 30/1 one drawn picture fills 6 output frames.
    const QByteArray frozenCaps = capsText(5, 1);
    const QByteArray outputCaps = capsText(m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD());

    QList<ElementDescriptor> list;
    ElementDescriptor canvas(QStringLiteral("videotestsrc"));
    canvas.addProperty(QStringLiteral("pattern"), 2);
    canvas.addProperty(QStringLiteral("is-live"), true);
    canvas.addProperty(QStringLiteral("do-timestamp"), true);
    ElementDescriptor canvasFilter(QStringLiteral("capsfilter"));
    canvasFilter.addProperty(QStringLiteral("caps"), canvasCaps.constData());
    ElementDescriptor alpha(QStringLiteral("alpha"));
    alpha.addProperty(QStringLiteral("alpha"), 0.0);
    list << canvas << canvasFilter << alpha;
    if (!m_marqueeMode) {
        ElementDescriptor frozenFilter(QStringLiteral("capsfilter"));
        frozenFilter.addProperty(QStringLiteral("caps"), frozenCaps.constData());
        list << ElementDescriptor(QStringLiteral("imagefreeze")) << frozenFilter;
    }
    list << ElementDescriptor(QStringLiteral("textoverlay"));
    if (!m_marqueeMode) {
        ElementDescriptor outputFilter(QStringLiteral("capsfilter"));
        outputFilter.addProperty(QStringLiteral("caps"), outputCaps.constData());
        list << ElementDescriptor(QStringLiteral("videorate")) << outputFilter;
    }
    {
        QMutexLocker locker(&m_sourceMutex);
        m_sourceInfo.setSize(QSize(width, height));
    }
    GstElement* bin = nullptr;
    if (!GraphHelper::createSourceBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create text source bin");
        return false;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    m_sourceElement = bin;
    // The overlay is looked up by plugin name because its place differs: index 3 of the list in
    // marquee mode, index 5 in static mode.
    for (const ElementDescriptor& descriptor : list) {
        if (descriptor.getPluginName() == QLatin1String("textoverlay")) {
            m_textOverlay = descriptor.getElement();
        }
    }
    const VexaGstTextParam& param = m_textParam;
    // Parameters set before the graph existed went no further than m_textParam, so they are
    // applied here without comparing.
    updateText(param.text);
    updateFontDesc(param);
    updateHorizontalAlignment(param.horizontalAlignment);
    updateVerticalAlignment(param.verticalAlignment);
    updateTextColor(param.textColor);
    updateOutline(param.outline, param.outlineColor);
    // Wrap mode -1 turns line wrapping off, so a marquee text wider than the canvas stays on one
    // line.
    g_object_set(m_textOverlay, "auto-resize", FALSE, "wrap-mode", -1, "draw-shadow", FALSE, nullptr);
    *last = bin;
    return true;
}

bool TextSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

// The lock covers the whole step, so removeGraph cannot release the overlay halfway through and
// the marquee parameters stay consistent.
void TextSource::move(VexaGstFrameRate& frameRate)
{
    QMutexLocker locker(&m_marqueeLock);
    GstElement* overlay = m_textOverlay;
    if (!overlay) {
        return;
    }
    const double fps = frameRate.getFrameRate().toDouble();
    if (fps <= 0.0) {
        // A rate of 0 would divide by zero: no step.
        return;
    }
    int textWidth = 0;
    int textHeight = 0;
    // Measured again at each step, since the text or its font may have changed during the pass.
    g_object_get(overlay, "text-width", &textWidth, "text-height", &textHeight, nullptr);
    const VexaGstOverlayParam placement = getOverlayParam();
    const int canvasWidth = placement.width;
    const int canvasHeight = placement.height;
    // Computed from the step count instead of adding up rounded steps, so no error builds up: at
    // 100 pixels per second and 30 fps, step 1 gives 3.33 and step 3 gives exactly 10.
    const double travel = static_cast<double>(m_step * m_marqueeParam.pixelPerSecond) / fps;
    ++m_step;
    const int direction = m_marqueeParam.direction;
    int position = 0;
    bool inPass = false;
    switch (direction) {
    // Left to right, starting just outside the left edge. With a text 200 wide on a canvas of 640,
    // travel 40 gives -160, and the pass ends when travel reaches 840.
    case 0:
        position = static_cast<int>(travel - textWidth);
        inPass = canvasWidth > position;
        break;
    // Right to left: the same text starts at 640 and is through when its right end reaches 0,
    // again at travel 840.
    case 1:
        position = static_cast<int>(canvasWidth - travel);
        inPass = position + textWidth > 0;
        break;
    case 2:
        position = static_cast<int>(travel - textHeight);
        inPass = canvasHeight > position;
        break;
    // 2 runs downwards, and the remaining values run upwards from the bottom edge.
    default:
        position = static_cast<int>(canvasHeight - travel);
        inPass = position + textHeight > 0;
        break;
    }
    // The frame that ends a pass sets no offset, so the text stays out of view where it was; the
    // next call starts again with step 0.
    if (!inPass) {
        m_step = 0;
        return;
    }
    g_object_set(overlay, direction == 0 || direction == 1 ? "deltax" : "deltay", position, nullptr);
}

bool TextSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    {
        // The pointer goes first: a move that is running finishes before this, and a later one
        // finds null and returns.
        QMutexLocker locker(&m_marqueeLock);
        m_textOverlay = nullptr;
    }
    Source::removeGraph(pipeline);
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_videoPreprocessorBin);
    return true;
}
