/*
 * Shows one shape per drawer by writing shader parameters to the "uniforms" property of a
 * GStreamer element. draw stores the shape and colour under the drawer's lock and applies them,
 * update applies them again for a new surface size, and stop switches the shape off. Positions go
 * out as fractions of the frame, line widths as fractions of the surface. Each drawer supplies
 * createUniforms; when that returns null, the element keeps the uniforms it had.
 */
#include "PreviewDrawers.h"

#include <optional>

#include "VexaGstLog.h"

namespace {
const char* kTag = "PreviewDrawer";

// The frame's (W, H) and the surface's (w, h) sizes, which divide every field; an empty one
// draws nothing rather than infinities (nothing, with the ERROR line naming the shape).
struct Sizes {
    float W, H, w, h;
};

std::optional<Sizes> sizesOf(const char* shape, const QSize& frame, const QSize& render)
{
    if (frame.width() <= 0 || frame.height() <= 0 || render.width() <= 0 || render.height() <= 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot draw the %s: frame %dx%d, surface %dx%d", shape, frame.width(),
                 frame.height(), render.width(), render.height());
        return std::nullopt;
    }
    return Sizes{static_cast<float>(frame.width()), static_cast<float>(frame.height()),
                 static_cast<float>(render.width()), static_cast<float>(render.height())};
}

void setUniforms(GstElement* element, GstStructure* uniforms)
{
    if (!element || !uniforms) {
        return;
    }
    g_object_set(element, "uniforms", uniforms, nullptr);
    // Setting a property does not take ownership of the structure, so it is freed here and the
    // caller must not use it again.
    gst_structure_free(uniforms);
}

void setDisabled(GstElement* element)
{
    setUniforms(element, gst_structure_new("uniforms", "enable", G_TYPE_INT, 0, nullptr));
}
} // namespace

PreviewShapeDrawer::PreviewShapeDrawer(const QSize& frameSize, GstElement* element)
    : m_frameSize(frameSize), m_element(element)
{
}

PreviewShapeDrawer::~PreviewShapeDrawer() = default;

// Takes no lock itself: update and drawShape call it with m_lock held, and locking the
// non-recursive mutex again would deadlock.
void PreviewShapeDrawer::apply(const QSize& renderSize)
{
    setUniforms(m_element, createUniforms(renderSize));
}

void PreviewShapeDrawer::update(const QSize& renderSize)
{
    QMutexLocker locker(&m_lock);
    // Without this check a resize after stop would bring the old shape back.
    if (m_drawing) {
        apply(renderSize);
    }
}

void PreviewShapeDrawer::stop()
{
    // The shader is disabled and the flag cleared under one lock; otherwise an update running in
    // between could draw the shape again.
    QMutexLocker locker(&m_lock);
    setDisabled(m_element);
    m_drawing = false;
}

bool PreviewShapeDrawer::isDrawing()
{
    QMutexLocker locker(&m_lock);
    return m_drawing;
}

namespace Medora {

// gst_object_ref does not accept null, hence the test; a drawer without an element stores the
// shape but sets nothing.
DrawQuad::DrawQuad(const QSize& frameSize, GstElement* element)
    : PreviewShapeDrawer(frameSize, element ? GST_ELEMENT(gst_object_ref(element)) : nullptr)
{
}

DrawQuad::~DrawQuad()
{
    if (m_element) {
        gst_object_unref(m_element);
    }
}

GstStructure* DrawQuad::createUniforms(const QSize& renderSize) const
{
    const std::optional<Sizes> sizes = sizesOf("quad", m_frameSize, renderSize);
    if (!sizes) {
        return nullptr;
    }
    const auto [W, H, w, h] = *sizes;
    // Corner mark radius, which grows as the surface narrows: a 1920x1080 frame on a surface 960
    // wide gives 1080 * 10 / 960 * 0.5 = 5.625, and the outer radius is twice that, 11.25.
    const float inner = static_cast<float>(qMin(W, H) * 10.0F / w * 0.5F);
    // Gives a fraction of the frame: x = 480 in a frame 1920 wide becomes 0.25. The lambdas read
    // sizes->W and sizes->H because structured bindings such as W cannot be captured portably
    // before C++20.
    auto fx = [&](const QPoint& p) { return static_cast<float>(p.x()) / sizes->W; };
    auto fy = [&](const QPoint& p) { return static_cast<float>(p.y()) / sizes->H; };
    return gst_structure_new(
        "uniforms", "enable", G_TYPE_INT, 1, "tl_x", G_TYPE_FLOAT, fx(m_quad.topLeft), "tl_y", G_TYPE_FLOAT,
        fy(m_quad.topLeft), "tr_x", G_TYPE_FLOAT, fx(m_quad.topRight), "tr_y", G_TYPE_FLOAT, fy(m_quad.topRight),
        "bl_x", G_TYPE_FLOAT, fx(m_quad.bottomLeft), "bl_y", G_TYPE_FLOAT, fy(m_quad.bottomLeft), "br_x", G_TYPE_FLOAT,
        fx(m_quad.bottomRight), "br_y", G_TYPE_FLOAT, fy(m_quad.bottomRight), "color_r", G_TYPE_FLOAT,
        static_cast<float>(m_color.redF()), "color_g", G_TYPE_FLOAT, static_cast<float>(m_color.greenF()), "color_b",
        G_TYPE_FLOAT, static_cast<float>(m_color.blueF()), "line_width", G_TYPE_FLOAT, 2.0F / w, "line_height",
        G_TYPE_FLOAT, 2.0F / h, "width", G_TYPE_FLOAT, W, "height", G_TYPE_FLOAT, H, "inner_radius", G_TYPE_FLOAT,
        inner, "outer_radius", G_TYPE_FLOAT, 2.0F * inner, nullptr);
}

void DrawQuad::draw(const QSize& renderSize, const Medora::VexaGstQuad& quad, const QColor& color)
{
    // The assignment runs inside drawShape, under its lock, so a concurrent update cannot read a
    // half-written quad.
    drawShape(renderSize, color, [&] { m_quad = quad; });
}

GstElement* DrawQuad::getElement()
{
    return m_element ? GST_ELEMENT(gst_object_ref(m_element)) : nullptr;
}

} // namespace Medora

DrawRect::DrawRect(const QSize& frameSize, GstElement* element) : PreviewShapeDrawer(frameSize, element) {}

GstStructure* DrawRect::createUniforms(const QSize& renderSize) const
{
    const std::optional<Sizes> sizes = sizesOf("rectangle", m_frameSize, renderSize);
    if (!sizes) {
        return nullptr;
    }
    const auto [W, H, w, h] = *sizes;
    // The far edges are left + width and top + height, since QRect::right() would be one less:
    // left 100 and width 200 in a frame 1000 wide give x1 = 0.1 and x2 = 0.3. Squares and lines
    // span 10 and 2 surface pixels, so on a surface 800 wide they are 0.0125 and 0.0025.
    return gst_structure_new(
        "uniforms", "enable", G_TYPE_INT, 1, "x1", G_TYPE_FLOAT, static_cast<float>(m_rect.left()) / W, "x2",
        G_TYPE_FLOAT, static_cast<float>(m_rect.left() + m_rect.width()) / W, "y1", G_TYPE_FLOAT,
        static_cast<float>(m_rect.top()) / H, "y2", G_TYPE_FLOAT, static_cast<float>(m_rect.top() + m_rect.height()) / H,
        "square_width", G_TYPE_FLOAT, 10.0F / w, "square_height", G_TYPE_FLOAT, 10.0F / h, "color_r", G_TYPE_FLOAT,
        static_cast<float>(m_color.redF()), "color_g", G_TYPE_FLOAT, static_cast<float>(m_color.greenF()), "color_b",
        G_TYPE_FLOAT, static_cast<float>(m_color.blueF()), "line_width", G_TYPE_FLOAT, 2.0F / w, "line_height",
        G_TYPE_FLOAT, 2.0F / h, "width", G_TYPE_FLOAT, W, "height", G_TYPE_FLOAT, H, nullptr);
}

void DrawRect::draw(const QSize& renderSize, const QRect& rect, const QColor& color)
{
    drawShape(renderSize, color, [&] { m_rect = rect; });
}
