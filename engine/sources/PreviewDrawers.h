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

// What both drawers share: the frame size, the shader element, the colour and whether a shape
// is drawn, under one lock; the shape and its uniforms are the drawer's own.
class MEDIAFORGE_EXPORT PreviewShapeDrawer {
public:
    PreviewShapeDrawer(const PreviewShapeDrawer&) = delete;
    PreviewShapeDrawer& operator=(const PreviewShapeDrawer&) = delete;

    // Applies the shape again for a new surface size; nothing while not drawing.
    void update(const QSize& renderSize);
    void stop();
    bool isDrawing();

protected:
    PreviewShapeDrawer(const QSize& frameSize, GstElement* element);
    virtual ~PreviewShapeDrawer();
    // Stores the shape (under the lock, through `store`) and the colour, and draws it.
    template <typename Store>
    void drawShape(const QSize& renderSize, const QColor& color, Store store)
    {
        QMutexLocker locker(&m_lock);
        store();
        m_color = color;
        m_drawing = true;
        apply(renderSize);
    }
    // The uniforms of the shape for the surface size; null when a size is empty.
    virtual GstStructure* createUniforms(const QSize& renderSize) const = 0;

    QSize m_frameSize;
    GstElement* m_element;
    QColor m_color;

private:
    void apply(const QSize& renderSize);

    bool m_drawing = false;
    QMutex m_lock;
};

namespace Medora {

class MEDIAFORGE_EXPORT DrawQuad : public PreviewShapeDrawer {
public:
    // Takes a reference to the element, released by the destructor.
    DrawQuad(const QSize& frameSize, GstElement* element);
    ~DrawQuad() override;

    void draw(const QSize& renderSize, const Medora::VexaGstQuad& quad, const QColor& color);
    // A new reference to the element; the caller releases it.
    GstElement* getElement();

private:
    GstStructure* createUniforms(const QSize& renderSize) const override;

    Medora::VexaGstQuad m_quad;
};

} // namespace Medora

class MEDIAFORGE_EXPORT DrawRect : public PreviewShapeDrawer {
public:
    // The element stays owned by its user, who keeps it alive as long as the drawer.
    DrawRect(const QSize& frameSize, GstElement* element);

    void draw(const QSize& renderSize, const QRect& rect, const QColor& color);

private:
    GstStructure* createUniforms(const QSize& renderSize) const override;

    QRect m_rect;
};
