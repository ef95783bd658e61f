// One walk over a GStreamer iterator (the pads of an element, the elements of a bin): the item
// value, its reset after each item and the iterator's freeing are done once, here.
#pragma once

#include <gst/gst.h>

// Gives `visit` the object of every item `it` yields, until `visit` answers false, the items
// end or the iterator fails; then frees the iterator (a null one is no walk). When the
// collection changed under the walk (GST_ITERATOR_RESYNC), `onResync` is called: true walks
// again from the first item (the visitor forgets what it gathered), false ends the walk as a
// failure does.
template <typename Visit, typename OnResync>
void walkIterator(GstIterator* it, Visit visit, OnResync onResync)
{
    if (!it) {
        return;
    }
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            done = !visit(g_value_get_object(&item));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            if (onResync()) {
                gst_iterator_resync(it);
            } else {
                done = true;
            }
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// The same walk, ended by a resync as by a failure.
template <typename Visit>
void walkIterator(GstIterator* it, Visit visit)
{
    walkIterator(it, visit, [] { return false; });
}
