#include "VideoTestSource.h"

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "TestSource";
// The patterns the OpenGL test source draws; VIDEO_PATTERN uses its values.
constexpr int kLastPattern = VIDEO_PATTERN_MANDELBROT;
} // namespace

VideoTestSource::VideoTestSource(int id) : Source(id, SOURCE_TYPE_VIDEO_TEST, false, true) {}

VideoTestSource::~VideoTestSource() = default;

void VideoTestSource::setProperty(VIDEO_PATTERN pattern, const QSize& size, const VexaGstFrameRate& frameRate)
{
    m_pattern = pattern;
    m_size = size;
    m_frameRate = frameRate;
}

bool VideoTestSource::createSource()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "gltestsrc", nullptr);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create test source");
        return false;
    }
    int pattern = static_cast<int>(m_pattern);
    if (pattern < 0 || pattern > kLastPattern) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "unknown pattern %d, showing colour bars", pattern);
        pattern = VIDEO_PATTERN_SMPTE;
    }
    gst_util_set_object_arg(G_OBJECT(m_sourceElement), "pattern", QByteArray::number(pattern).constData());
    // A live picture: its frames are stamped with the pipeline's running time. Otherwise a test
    // pattern joining a mixer that has run for an hour would first draw an hour of frames, as
    // fast as it can, all too late to be shown.
    g_object_set(m_sourceElement, "is-live", TRUE, nullptr);
    setSourceInfoLocked(m_size, m_frameRate.getFrameRateN(), m_frameRate.getFrameRateD(), VIDEO_FORMAT_RGBA);
    return true;
}

QString VideoTestSource::sourceCaps() const
{
    return QStringLiteral("video/x-raw(memory:GLMemory), format=RGBA, width=%1, height=%2, framerate=%3/%4")
        .arg(m_size.width())
        .arg(m_size.height())
        .arg(m_frameRate.getFrameRateN())
        .arg(m_frameRate.getFrameRateD());
}

bool VideoTestSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!createSource()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create test source");
        return false;
    }
    return linkSourceToCapsFilter(sourceCaps(), &m_capsFilter, last, kTag);
}

bool VideoTestSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

bool VideoTestSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    Source::removeGraph(pipeline);
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_capsFilter);
    return true;
}

bool VideoTestSource::syncSourceWithGraph()
{
    Source::syncSourceWithGraph();
    if (m_capsFilter) {
        gst_element_sync_state_with_parent(m_capsFilter);
    }
    return true;
}
