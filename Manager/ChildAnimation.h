// ChildAnimation: the EPTZ crop animation of one scene child, with the auto-framing and
// speaker-tracking state of that child. The animated value is a plain QRect property of this
// QObject (no widget), so the object may be created and driven on any of the scene manager's
// threads.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QVariantAnimation>

class ChildAnimation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry)
public:
    explicit ChildAnimation(QObject* parent = nullptr);

    QRect geometry() const { return m_geometry; }
    void setGeometry(const QRect& rect) { m_geometry = rect; }
    // The animation of the "geometry" value; its valueChanged reaches the scene manager.
    QVariantAnimation* animation() { return m_animation; }

    int m_nEmptyDetectCount = 0;   // detection results in a row without a person
    QList<QRect> m_lsBodyRect;     // last person rectangles, for speaker tracking
    bool m_bNeedBodyRect = false;  // speaker tracking wants the person rectangles

private:
    QRect m_geometry;
    QVariantAnimation* m_animation; // child of this object
};
