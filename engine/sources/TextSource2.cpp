#include "TextSource2.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <cstring>
#include <gst/video/video.h>

#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "TextSorce2";
} // namespace

TextSource2::TextSource2(int id, VexaGstFrameRate frameRate, bool multipleOutput, bool decode)
    : Source(id, SOURCE_TYPE_TEXT, multipleOutput, decode), m_frameRate(frameRate)
{
}

TextSource2::~TextSource2()
{
    stopThread();
    clearBuffer();
    m_appsrc.reset();
    if (m_placeholderBuffer) {
        gst_buffer_unref(m_placeholderBuffer);
        m_placeholderBuffer = nullptr;
    }
}

int TextSource2::pushPeriodUs(const VexaGstFrameRate& rate)
{
    if (rate.getFrameRateN() <= 0 || rate.getFrameRateD() <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<long long>(rate.getFrameRateD()) * 1000000 / rate.getFrameRateN());
}

void TextSource2::setGraphParam(QSize graphSize, VIDEO_OUTPUT videoOutput)
{
    m_graphSize = graphSize;
    m_videoOutput = videoOutput;
    if (videoOutput == VIDEO_OUTPUT_VULKAN && !m_placeholderBuffer) {
        // One transparent pixel: never uninitialised memory on its way to the mixer.
        m_placeholderBuffer = gst_buffer_new_allocate(nullptr, 4, nullptr);
        gst_buffer_memset(m_placeholderBuffer, 0, 0, 4);
    }
}

void TextSource2::setTextParam(VexaGstTextParam param)
{
    QMutexLocker locker(&m_sourceMutex);
    m_textParam = param;
    clearBuffer();
}

VexaGstTextParam TextSource2::getTextParam()
{
    return m_textParam;
}

void TextSource2::clearBuffer()
{
    if (m_imageBuffer) {
        gst_buffer_unref(m_imageBuffer);
        m_imageBuffer = nullptr;
    }
}

void TextSource2::startThread()
{
    if (m_pushThread) {
        return;
    }
    m_stopRequest = false;
    m_pushThread = std::make_unique<VexaThread>();
    m_pushThread->startThread(0, pushData, this);
}

void TextSource2::disconnectNeedData()
{
    if (m_needDataHandler && m_appsrc) {
        g_signal_handler_disconnect(m_appsrc.get(), m_needDataHandler);
    }
    m_needDataHandler = 0;
}

void TextSource2::stopThread()
{
    disconnectNeedData();
    m_stopRequest = true;
    // Deleting the thread object joins it (at most one period and one push).
    m_pushThread.reset();
}

bool TextSource2::setSourceCaps(QSize size)
{
    return GraphHelper::setAppsrcRawVideoCaps(m_appsrc.get(), GraphHelper::getMixerFormat(m_videoOutput), size,
                                              m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD());
}

bool TextSource2::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (pushPeriodUs(m_frameRate) == 0) {
        // A rate without frames gives no push period.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid frame rate %d/%d", m_frameRate.getFrameRateN(),
                 m_frameRate.getFrameRateD());
        return false;
    }
    ElementDescriptor appsrc(QStringLiteral("appsrc"));
    appsrc.addProperty(QStringLiteral("is-live"), true);
    appsrc.addProperty(QStringLiteral("do-timestamp"), true);
    appsrc.addProperty(QStringLiteral("format"), 3);
    // The worker pushes every period whether or not the graph keeps up: at most two frames
    // wait, older ones are dropped (leaky downstream). An unbounded queue grew without end
    // behind a slow mixer, and a new size or text reached the mixer only after all of it.
    appsrc.addProperty(QStringLiteral("max-buffers"), 2ULL);
    appsrc.addProperty(QStringLiteral("leaky-type"), 2);
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, appsrc);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create app source");
        return false;
    }
    m_appsrc = GstRef<GstElement>::ref(m_sourceElement);
    const QSize overlaySize(m_overlayParam.width, m_overlayParam.height);
    setSourceCaps(m_videoOutput == VIDEO_OUTPUT_VULKAN ? QSize(1, 1) : overlaySize);
    {
        QMutexLocker locker(&m_sourceMutex);
        m_sourceInfo.setSize(overlaySize);
        m_sourceInfo.setVideoFormat(VIDEO_FORMAT_RGBA);
    }
    m_needDataHandler = g_signal_connect(m_appsrc.get(), "need-data", G_CALLBACK(needData), this);
    *last = m_sourceElement;
    return true;
}

bool TextSource2::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

void TextSource2::needData(GstElement*, unsigned int, void* source)
{
    auto* self = static_cast<TextSource2*>(source);
    // Runs on the appsrc's streaming thread; the push thread is made once per branch.
    if (self->m_pushThread) {
        return;
    }
    self->startThread();
}

int TextSource2::pushData(void* source)
{
    auto* self = static_cast<TextSource2*>(source);
    const unsigned long period = static_cast<unsigned long>(pushPeriodUs(self->m_frameRate));
    while (!self->m_stopRequest) {
        {
            QMutexLocker locker(&self->m_sourceMutex);
            self->pushBuffer();
        }
        QThread::usleep(period);
    }
    return 0;
}

void TextSource2::pushBuffer()
{
    const QSize overlaySize(m_overlayParam.width, m_overlayParam.height);
    if (overlaySize != m_sourceInfo.getSize()) {
        if (m_videoOutput != VIDEO_OUTPUT_VULKAN) {
            setSourceCaps(overlaySize);
        }
        m_sourceInfo.setSize(overlaySize);
        clearBuffer();
    }
    createBuffer();
    GstBuffer* buffer = m_videoOutput == VIDEO_OUTPUT_VULKAN ? m_placeholderBuffer : m_imageBuffer;
    if (!m_appsrc || !buffer) {
        return;
    }
    // The appsrc stamps what it is given: each period pushes a new buffer object that shares
    // the painted memory, never the kept buffer itself.
    GstBuffer* copy = gst_buffer_copy(buffer);
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(m_appsrc.get(), "push-buffer", copy, &flow);
    gst_buffer_unref(copy);
}

void TextSource2::createBuffer()
{
    if (m_imageBuffer) {
        return;
    }
    const QSize size = m_sourceInfo.getSize();
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    auto image = std::make_unique<QImage>(size, QImage::Format_RGBA8888);
    image->fill(Qt::transparent);
    drawText(image.get());
    // The buffer's memory is the painted image itself (kept until the memory goes), not a copy
    // of a picture of the caption's size.
    const auto bytes = static_cast<gsize>(image->sizeInBytes());
    uchar* bits = image->bits();
    m_imageBuffer = gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), bits, bytes, 0, bytes, image.release(),
                                                [](gpointer painted) { delete static_cast<QImage*>(painted); });
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        GstPad* pad = getMixerSinkPad();
        if (!pad) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "mixer pad is NULL");
            return;
        }
        gst_buffer_add_video_meta(m_imageBuffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_RGBA,
                                  static_cast<guint>(size.width()), static_cast<guint>(size.height()));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "image-buffer")) {
            g_object_set(pad, "image-buffer", m_imageBuffer, nullptr);
        }
    }
}

void TextSource2::drawText(QImage* image)
{
    // QPainter and QTextDocument on an image work on any thread (a graphics scene would not).
    QPainter painter(image);
    const VexaGstTextParam& p = m_textParam;
    QFont font = painter.font();
    font.setPixelSize(p.size > 0 ? p.size : 1);
    font.setWeight(p.bold ? 75 : 50);
    font.setStyle(p.italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setFamily(p.family);
    QTextCharFormat format;
    format.setFont(font);
    if (p.outline) {
        QPen pen = painter.pen();
        pen.setWidth(p.outlineWidth);
        pen.setColor(QColor((p.outlineColor >> 16) & 0xFF, (p.outlineColor >> 8) & 0xFF, p.outlineColor & 0xFF));
        pen.setStyle(Qt::SolidLine);
        format.setTextOutline(pen);
    }
    int flags = 0;
    switch (p.horizontalAlignment) {
    case VexaGstTextParam::ALIGN_CENTER: flags |= Qt::AlignHCenter; break;
    case VexaGstTextParam::ALIGN_RIGHT: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    switch (p.verticalAlignment) {
    case VexaGstTextParam::ALIGN_MIDDLE: flags |= Qt::AlignVCenter; break;
    case VexaGstTextParam::ALIGN_BOTTOM: flags |= Qt::AlignBottom; break;
    default: flags |= Qt::AlignTop; break;
    }
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(image->rect()), flags, p.text);

    QTextDocument document;
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    cursor.insertText(p.text, format);
    // Only red, green and blue of the colour count: the text is always opaque.
    const QColor colour((p.textColor >> 16) & 0xFF, (p.textColor >> 8) & 0xFF, p.textColor & 0xFF);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    painter.translate(bounds.topLeft());
    document.documentLayout()->draw(&painter, context);
}

bool TextSource2::removeGraph(GstElement* pipeline)
{
    stopThread();
    m_appsrc.reset();
    Source::removeGraph(pipeline);
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_videoPreprocessorBin);
    return true;
}
