/*
 * Passes visibility and size requests on to a widget held by plain pointer; with a null widget,
 * showing does nothing and the size is an invalid QSize().
 */
#include "VexaGstRenderer.h"

#include <QWidget>

VexaGstRenderer::VexaGstRenderer(TYPE type) : m_type(type) {}

VexaGstRenderer::~VexaGstRenderer() = default;

VexaGstQWidgetRenderer::VexaGstQWidgetRenderer(QWidget* widget) : VexaGstRenderer(QWIDGET), m_widget(widget) {}

VexaGstQWidgetRenderer::~VexaGstQWidgetRenderer() = default;

void VexaGstQWidgetRenderer::setVisible(bool visible)
{
    if (m_widget) {
        m_widget->setVisible(visible);
    }
}

QSize VexaGstQWidgetRenderer::getSize()
{
    return m_widget ? m_widget->size() : QSize();
}
