// The two drawers over the preview picture: one shape (a rectangle or a quadrilateral in pixels
// of the frame) and its colour, turned into the "uniforms" of the drawing shader element. Line
// widths and corner marks are scaled by the size of the surface the preview is shown on, so
// that they keep their size on the screen. Each drawer guards its shape with its own lock: the
// preview's resize handlers call update from the window sink's thread.
#pragma once

#include <QColor>
#include <QMutex>
#include <QRect>
#include <QSize>
#include <gst/gst.h>

#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT DrawQuad {
public:
    // Takes a reference to the element, released by the destructor.
    DrawQuad(const QSize& frameSize, GstElement* element);
    ~DrawQuad();
    DrawQuad(const DrawQuad&) = delete;
    DrawQuad& operator=(const DrawQuad&) = delete;

    void draw(const QSize& renderSize, const Medora::VexaGstQuad& quad, const QColor& color);
    // Applies the shape again for a new surface size; nothing while not drawing.
    void update(const QSize& renderSize);
    void stop();
    // A new reference to the element; the caller releases it.
    GstElement* getElement();
    bool isDrawing();

private:
    // The uniforms of the shape for the surface size; null when a size is empty.
    GstStructure* createUniforms(const QSize& renderSize) const;

    QSize m_frameSize;
    GstElement* m_element;
    bool m_drawing = false;
    Medora::VexaGstQuad m_quad;
    QColor m_color;
    QMutex m_lock;
};

} // namespace Medora

class MEDIAFORGE_EXPORT DrawRect {
public:
    // The element stays owned by its user, who keeps it alive as long as the drawer.
    DrawRect(const QSize& frameSize, GstElement* element);
    DrawRect(const DrawRect&) = delete;
    DrawRect& operator=(const DrawRect&) = delete;

    void draw(const QSize& renderSize, const QRect& rect, const QColor& color);
    void update(const QSize& renderSize);
    void stop();
    bool isDrawing();

private:
    GstStructure* createUniforms(const QSize& renderSize) const;

    QSize m_frameSize;
    GstElement* m_element;
    bool m_drawing = false;
    QRect m_rect;
    QColor m_color;
    QMutex m_lock;
};
