#include "VexaGstImageSource.h"

#include <QMutex>
#include <QUrl>
#include <utility>

#include "GraphHelper.h"
#include "GstRef.h"
#include "MediaTypeParser.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "ImageSource";

const char* decoderOf(MEDIA_FORMAT format)
{
    switch (format) {
    case MEDIA_FORMAT_JPEG: return "jpegdec";
    case MEDIA_FORMAT_PNG: return "pngdec";
    case MEDIA_FORMAT_BMP: return "gdkpixbufdec";
    default: return nullptr;
    }
}
} // namespace

// Lets callbacks queued on the GLib main loop find out whether the source still exists.
struct VexaGstImageSource::ProbeGuard {
    QMutex mutex;
    VexaGstImageSource* source;
};

namespace {
struct ProbeResult {
    std::shared_ptr<void> guard;
    SOURCE_STATUS status;
};
} // namespace

VexaGstImageSource::VexaGstImageSource(int id, bool multipleOutput, bool decode)
    : Source(id, SOURCE_TYPE_IMAGE, multipleOutput, decode), m_guard(std::make_shared<ProbeGuard>())
{
    m_guard->source = this;
    qRegisterMetaType<Source*>("Source*");
    qRegisterMetaType<SOURCE_STATUS>("SOURCE_STATUS");
    qRegisterMetaType<MEDIA_FORMAT>("MEDIA_FORMAT");
}

VexaGstImageSource::~VexaGstImageSource()
{
    // A check still under way ends here without a report. Callbacks still queued on the main
    // loop find no source from now on.
    m_closing = true;
    {
        QMutexLocker locker(&m_guard->mutex);
        m_guard->source = nullptr;
    }
    // The type finding first: its result, which starts the worker, can no longer come once
    // its streaming thread is joined. Then the worker, which may still be starting the size
    // probe, and last the probe.
    if (m_typeParser) {
        m_typeParser->stopTypeFind();
    }
    delete m_parseWorker;
    m_parseWorker = nullptr;
    delete m_typeParser;
    m_typeParser = nullptr;
    stopResolutionParser();
}

void VexaGstImageSource::createTypeParser()
{
    delete m_typeParser;
    m_typeParser = new MediaTypeParser();
}

void VexaGstImageSource::setImage(QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_imagePath = path;
    createTypeParser();
    connect(m_typeParser, &MediaTypeParser::finishParsingMediaType, this,
            &VexaGstImageSource::onFinishParsingMediaType, Qt::QueuedConnection);
    m_typeParser->startTypeFind(path);
}

void VexaGstImageSource::setImage(QString path, StatusCallback callback, void* userData)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_imagePath = path;
    m_statusCallback = callback;
    m_statusUserData = userData;
    createTypeParser();
    m_typeParser->setCallback(finishParsingMediaType, this);
    m_typeParser->startTypeFind(path);
}

void VexaGstImageSource::setProperty(const VexaGstFrameRate& frameRate)
{
    m_frameRate = frameRate;
}

void VexaGstImageSource::finishParsingMediaType(SOURCE_STATUS status, MEDIA_FORMAT format, void* data)
{
    auto* self = static_cast<VexaGstImageSource*>(data);
    self->m_parseStatus = status;
    self->m_parseFormat = format;
    // The result may arrive on the parser's streaming thread, which the parser's stop joins:
    // the rest runs on a worker of its own.
    delete self->m_parseWorker;
    self->m_parseWorker = new VexaThread();
    self->m_parseWorker->startThread(0, runParseResult, self);
}

int VexaGstImageSource::runParseResult(void* data)
{
    auto* self = static_cast<VexaGstImageSource*>(data);
    self->onFinishParsingMediaType(self->m_parseStatus, self->m_parseFormat);
    return 0;
}

void VexaGstImageSource::onFinishParsingMediaType(SOURCE_STATUS status, MEDIA_FORMAT format)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_typeParser) {
        m_typeParser->stopTypeFind();
    }
    m_mediaFormat = format;
    if (status == SOURCE_OK && decoderOf(format)) {
        startResolutionParser();
        return;
    }
    if (status == SOURCE_OK) {
        status = SOURCE_MEDIA_TYPE_NOT_ACCEPTED;
    }
    m_parsingResult = false;
    reportResult(status);
}

void VexaGstImageSource::reportResult(SOURCE_STATUS status)
{
    if (m_closing.load()) {
        return;
    }
    if (m_statusCallback) {
        m_statusCallback(status, this, m_statusUserData);
    } else {
        Q_EMIT finishParsingMediaType(this, status);
    }
}

void VexaGstImageSource::startResolutionParser()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    stopResolutionParser();
    if (m_closing.load()) {
        return;
    }
    m_probeDecided = false;
    m_probeCapsStatus = -1;
    // The same decoder the branch uses: the platform's automatic decoder choice has no BMP
    // decoder that reads every bitmap.
    const QByteArray location = m_imagePath.toUtf8();
    QList<ElementDescriptor> list;
    ElementDescriptor fileSource(QStringLiteral("filesrc"));
    fileSource.addProperty(QStringLiteral("location"), location.constData());
    list << fileSource << ElementDescriptor(QString::fromLatin1(decoderOf(m_mediaFormat)))
         << ElementDescriptor(QStringLiteral("fakesink"));
    GstElement* probe = nullptr;
    if (!GraphHelper::createTransformPipeline(&probe, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create the resolution probe");
        stopResolutionParser();
        m_parsingResult = false;
        reportResult(SOURCE_DETECTION_FAILED);
        return;
    }
    gst_pad_add_probe(GstRef<GstPad>::adopt(gst_element_get_static_pad(list.last().getElement(), "sink")).get(),
                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, resolutionCb, this, nullptr);
    // A file that cannot be decoded ends in an error message (or an end of stream) instead.
    gst_bus_set_sync_handler(GstRef<GstBus>::adopt(gst_element_get_bus(probe)).get(), probeBusSyncCb, this, nullptr);
    {
        QMutexLocker locker(&m_probeLock);
        m_resolutionProbe = probe;
    }
    // The probe is stopped by whoever takes it from m_resolutionProbe (the end of its stream,
    // or the source going away); this reference keeps it valid while it starts here.
    const auto starting = GstRef<GstElement>::ref(probe);
    if (gst_element_set_state(probe, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        finishProbe(SOURCE_DETECTION_FAILED);
    }
}

void VexaGstImageSource::stopResolutionParser()
{
    // Called from the worker, the main loop and the destructor: one of them takes the probe.
    GstElement* probe = nullptr;
    {
        QMutexLocker locker(&m_probeLock);
        std::swap(probe, m_resolutionProbe);
    }
    if (!probe) {
        return;
    }
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_bus_set_sync_handler(GstRef<GstBus>::adopt(gst_element_get_bus(probe)).get(), nullptr, nullptr, nullptr);
    gst_object_unref(probe);
}

GstPadProbeReturn VexaGstImageSource::resolutionCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)pad;
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_OK;
    }
    auto* self = static_cast<VexaGstImageSource*>(data);
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(structure, "width", &width);
    gst_structure_get_int(structure, "height", &height);
    {
        QMutexLocker locker(&self->m_sourceMutex);
        self->m_sourceInfo.setSize(QSize(width, height));
    }
    // A picture without a size cannot be placed: that is a failed check, not a success.
    SOURCE_STATUS status = width > 0 && height > 0 ? SOURCE_OK : SOURCE_DETECTION_FAILED;
    if (status == SOURCE_OK && static_cast<qint64>(width) * height > kMaxImagePixels) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "picture %s is %dx%d, %lld pixels: above the limit of %lld pixels, refused",
                 self->m_imagePath.toUtf8().constData(), width, height, static_cast<long long>(width) * height,
                 static_cast<long long>(kMaxImagePixels));
        status = SOURCE_DETECTION_FAILED;
    }
    // Decided, but the decoder may still be working on the stream (a bitmap is decoded at its
    // end): the probe is stopped once its end of stream or error arrives.
    int undecided = -1;
    self->m_probeCapsStatus.compare_exchange_strong(undecided, status);
    return GST_PAD_PROBE_REMOVE;
}

GstBusSyncReply VexaGstImageSource::probeBusSyncCb(GstBus* bus, GstMessage* message, void* data)
{
    (void)bus;
    auto* self = static_cast<VexaGstImageSource*>(data);
    // The size decides, when it came; a stream that ended without one failed the check.
    const int capsStatus = self->m_probeCapsStatus.load();
    const SOURCE_STATUS outcome = capsStatus >= 0 ? static_cast<SOURCE_STATUS>(capsStatus) : SOURCE_DETECTION_FAILED;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        self->finishProbe(outcome);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        if (!self->m_probeDecided.load() && capsStatus < 0) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to decode %s: %s", self->m_imagePath.toUtf8().constData(),
                     error ? error->message : "");
            g_clear_error(&error);
        }
        self->finishProbe(outcome);
    }
    // A dropped message is the handler's to release; kept, it would hold its source element
    // and with it the probe pipeline and its bus's descriptors.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void VexaGstImageSource::finishProbe(SOURCE_STATUS status)
{
    if (m_probeDecided.exchange(true)) {
        return;
    }
    // Stopping the probe joins its streaming threads, so the end runs on the main loop.
    auto* result = new ProbeResult{m_guard, status};
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* r = static_cast<ProbeResult*>(data);
            auto* guard = static_cast<ProbeGuard*>(r->guard.get());
            QMutexLocker locker(&guard->mutex);
            if (guard->source) {
                guard->source->onFinishParsingResolution(r->status);
            }
            return G_SOURCE_REMOVE;
        },
        result, [](gpointer data) { delete static_cast<ProbeResult*>(data); });
}

void VexaGstImageSource::onFinishParsingResolution(SOURCE_STATUS status)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_parsingResult = status == SOURCE_OK;
    stopResolutionParser();
    reportResult(status);
}

bool VexaGstImageSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const char* decoder = decoderOf(m_mediaFormat);
    if (!decoder) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown image format %d", static_cast<int>(m_mediaFormat));
        return false;
    }
    const QSize size = getSourceInfo().getSize();
    if (static_cast<qint64>(size.width()) * size.height() > kMaxImagePixels) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "picture %s is %dx%d: above the limit of %lld pixels, refused",
                 m_imagePath.toUtf8().constData(), size.width(), size.height(), static_cast<long long>(kMaxImagePixels));
        return false;
    }
    const QByteArray location = m_imagePath.toUtf8();
    const QByteArray rgbaCaps = QByteArrayLiteral("video/x-raw, format=RGBA");
    const QByteArray rateCaps = QStringLiteral("video/x-raw, framerate=%1/%2")
                                    .arg(m_frameRate.getFrameRateN())
                                    .arg(m_frameRate.getFrameRateD())
                                    .toUtf8();
    QList<ElementDescriptor> list;
    ElementDescriptor fileSource(QStringLiteral("filesrc"));
    fileSource.addProperty(QStringLiteral("location"), location.constData());
    ElementDescriptor rgba(QStringLiteral("capsfilter"));
    rgba.addProperty(QStringLiteral("caps"), rgbaCaps.constData());
    // The picture is converted once and then repeated as a live stream at the graph's rate:
    // stamped with the running time, so that a picture joining a long-running mixer does not
    // repeat itself from time 0 to catch up, and at the output rate, so that the mixer never
    // waits a whole second for the next repetition.
    ElementDescriptor freeze(QStringLiteral("imagefreeze"));
    freeze.addProperty(QStringLiteral("is-live"), true);
    // The rate converter starts at the first repetition, not at time 0.
    ElementDescriptor rateConverter(QStringLiteral("videorate"));
    rateConverter.addProperty(QStringLiteral("skip-to-first"), true);
    ElementDescriptor rate(QStringLiteral("capsfilter"));
    rate.addProperty(QStringLiteral("caps"), rateCaps.constData());
    list << fileSource << ElementDescriptor(QString::fromLatin1(decoder))
         << ElementDescriptor(QStringLiteral("videoconvert")) << rgba << freeze << rateConverter << rate;
    GstElement* bin = nullptr;
    if (!GraphHelper::createSourceBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create image source bin");
        return false;
    }
    {
        QMutexLocker locker(&m_sourceMutex);
        m_sourceInfo.setVideoFormat(VIDEO_FORMAT_RGBA);
        m_sourceInfo.setFrameRate(m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD());
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create image source bin");
        return false;
    }
    m_sourceElement = bin;
    *last = bin;
    return true;
}

bool VexaGstImageSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

bool VexaGstImageSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!Source::removeGraph(pipeline)) {
        return false;
    }
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_videoPreprocessorBin);
    return true;
}
