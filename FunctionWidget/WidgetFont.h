// The text size of a panel's widgets: a widget takes a font at a point size of its own.
#pragma once

#include <QFont>
#include <QWidget>

#include <initializer_list>

namespace widget_font {

// The widget's font like base, at the given point size.
inline void setPointSize(QWidget* widget, const QFont& base, int points)
{
    QFont font = base;
    font.setPointSize(points);
    widget->setFont(font);
}

// The widget's own font at the given point size.
inline void setPointSize(QWidget* widget, int points)
{
    setPointSize(widget, widget->font(), points);
}

// Each widget's font like base, at the given point size.
inline void setPointSize(std::initializer_list<QWidget*> widgets, const QFont& base, int points)
{
    for (QWidget* widget : widgets) {
        setPointSize(widget, base, points);
    }
}

// Each widget's own font at the given point size.
inline void setPointSize(std::initializer_list<QWidget*> widgets, int points)
{
    for (QWidget* widget : widgets) {
        setPointSize(widget, points);
    }
}

} // namespace widget_font
