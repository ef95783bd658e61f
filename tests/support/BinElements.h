// The elements inside a GStreamer bin, at any depth: a walk over them, whether one is of a
// factory, and counts.
#pragma once

#include <functional>
#include <gst/gst.h>

namespace lumi::test {

// Calls `visit` with every element inside the bin and its bins below, until it returns false.
inline void visitElements(GstElement* bin, const std::function<bool(GstElement*)>& visit)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        more = visit(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// Whether the element was made by that factory.
inline bool madeBy(GstElement* element, const char* factory)
{
    GstElementFactory* made = gst_element_get_factory(element);
    return made && g_str_equal(GST_OBJECT_NAME(made), factory);
}

// Every element in the bin and its bins below.
inline int elementCount(GstElement* bin)
{
    int count = 0;
    visitElements(bin, [&](GstElement*) {
        ++count;
        return true;
    });
    return count;
}

// The elements of that factory in the bin and its bins below.
inline int countElements(GstElement* bin, const char* factory)
{
    int count = 0;
    visitElements(bin, [&](GstElement* element) {
        count += madeBy(element, factory) ? 1 : 0;
        return true;
    });
    return count;
}

} // namespace lumi::test
