#include "ChildAnimation.h"

ChildAnimation::ChildAnimation(QObject* parent) : QObject(parent), m_animation(new QVariantAnimation(this))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_geometry = value.toRect(); });
}
