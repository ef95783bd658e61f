// A source for the picture-in-picture graph tests whose frames never pass: a test pattern with
// a closed valve in its branch, as a camera whose first frame never comes.
#pragma once

#include <gst/gst.h>

#include "GraphHelper.h"
#include "Source.h"

namespace lumi::test {

class StalledSource : public Source {
public:
    // `live`: the pattern runs on the clock, as a live capture does.
    StalledSource(int id, bool live) : Source(id, SOURCE_TYPE_VIDEO_TEST, false, true), m_live(live) {}
    bool removeGraph(GstElement* pipeline) override
    {
        Source::removeGraph(pipeline);
        GraphHelper::removeElement(pipeline, &m_valve);
        GraphHelper::removeElement(pipeline, &m_caps);
        return true;
    }

protected:
    bool onCreateGraph(GstElement** last) override
    {
        m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "gltestsrc", nullptr);
        if (m_live) {
            g_object_set(m_sourceElement, "is-live", TRUE, nullptr);
        }
        ElementDescriptor caps(QStringLiteral("capsfilter"));
        caps.addProperty(QStringLiteral("caps"), "video/x-raw(memory:GLMemory), format=RGBA, width=64, height=64");
        m_caps = GraphHelper::addElementToPipeline(m_pipeline, caps);
        m_valve = GraphHelper::addElementToPipeline(m_pipeline, "valve", nullptr);
        g_object_set(m_valve, "drop", TRUE, nullptr);
        gst_element_link_many(m_sourceElement, m_caps, m_valve, nullptr);
        setSourceInfoLocked(QSize(64, 64), 30, 1, VIDEO_FORMAT_RGBA);
        *last = m_valve;
        return true;
    }
    bool onDecodeSource(GstElement* element) override
    {
        m_decodeOutputElement = element;
        return true;
    }

private:
    const bool m_live;
    GstElement* m_valve = nullptr;
    GstElement* m_caps = nullptr;
};

} // namespace lumi::test
