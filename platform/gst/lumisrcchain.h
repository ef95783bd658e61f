/* The element chain of a source bin (lumicamerasrc, lumitestcamerasrc): the elements it makes
 * in a row when it opens its camera, linked in that order and ending at the bin's ghost src
 * pad, and taken down again when it closes. */
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

/* Adds element (may be NULL) to the bin and appends it to *chain; returns element. */
GstElement* lumi_src_chain_add(GstBin* bin, GList** chain, GstElement* element);

/* Makes an element of the factory and adds it; NULL, with an error posted on the bin, when the
 * factory is missing. */
GstElement* lumi_src_chain_make(GstBin* bin, GList** chain, const gchar* factory);

/* Links the chain's elements in order and points the ghost pad at the src pad of `last`;
 * FALSE, with the error `failure` posted on the bin, when two of them do not link. */
gboolean lumi_src_chain_link(GstBin* bin, GList* chain, GstElement* last, GstPad* ghost, const gchar* failure);

/* Detaches the ghost pad, stops the chain's elements and takes them out of the bin. */
void lumi_src_chain_clear(GstBin* bin, GList** chain, GstPad* ghost);

G_END_DECLS
