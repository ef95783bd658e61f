// Where a graph shows its video: a renderer names a native window of the application. The Qt
// widget renderer (the only kind) hands the widget's native window to the window sink.
#pragma once

#include <QSize>

#include "mediaforge_export.h"

class QWidget;

class MEDIAFORGE_EXPORT VexaGstRenderer {
public:
    enum TYPE { QWIDGET = 0 };

    explicit VexaGstRenderer(TYPE type);
    virtual ~VexaGstRenderer();

    virtual void setVisible(bool visible) = 0;
    virtual QSize getSize() = 0;
    TYPE getType() const { return m_type; }

private:
    TYPE m_type;
};

// A renderer around a Qt widget (not owned; it must outlive every graph that draws into it).
class MEDIAFORGE_EXPORT VexaGstQWidgetRenderer : public VexaGstRenderer {
public:
    explicit VexaGstQWidgetRenderer(QWidget* widget);
    ~VexaGstQWidgetRenderer() override;

    void setVisible(bool visible) override;
    QWidget* getView() const { return m_widget; }
    QSize getSize() override;

private:
    QWidget* m_widget;
};
