/*
 * Keeps a bin's elements in a caller-owned list whose order is the link order and which holds its
 * own reference to each element beside the bin's.
 */
#include "lumisrcchain.h"

GstElement* lumi_src_chain_add(GstBin* bin, GList** chain, GstElement* element)
{
    if (element) {
        *chain = g_list_append(*chain, gst_object_ref(element));
        /* The bin sinks the floating reference, so the one taken above stays the list's. */
        gst_bin_add(bin, element);
    }
    return element;
}

GstElement* lumi_src_chain_make(GstBin* bin, GList** chain, const gchar* factory)
{
    GstElement* element = gst_element_factory_make(factory, NULL);
    if (!element)
        GST_ELEMENT_ERROR(bin, CORE, MISSING_PLUGIN, ("The element %s is missing.", factory), (NULL));
    return lumi_src_chain_add(bin, chain, element);
}

gboolean lumi_src_chain_link(GstBin* bin, GList* chain, GstElement* last, GstPad* ghost, const gchar* failure)
{
    GstElement* previous = NULL;
    for (GList* l = chain; l; l = l->next) {
        /* A failed link leaves the earlier links and the list in place for lumi_src_chain_clear to
           take down. */
        if (previous && !gst_element_link(previous, l->data)) {
            GST_ELEMENT_ERROR(bin, CORE, NEGOTIATION, ("%s", failure), (NULL));
            return FALSE;
        }
        previous = l->data;
    }
    GstPad* pad = gst_element_get_static_pad(last, "src");
    gst_ghost_pad_set_target(GST_GHOST_PAD(ghost), pad);
    gst_object_unref(pad);
    return TRUE;
}

void lumi_src_chain_clear(GstBin* bin, GList** chain, GstPad* ghost)
{
    gst_ghost_pad_set_target(GST_GHOST_PAD(ghost), NULL);
    for (GList* l = *chain; l; l = l->next) {
        GstElement* element = l->data;
        /* An element must reach NULL before its last reference goes; the list's reference keeps it
           alive past the removal below. */
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(bin, element);
        gst_object_unref(element);
    }
    g_list_free(*chain);
    *chain = NULL;
}
