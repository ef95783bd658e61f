/*
 * Each concrete class settles its own kind by passing a constant up to the base constructor, and
 * the base only stores it and hands it back. A perspective object's corners and rectangle start
 * from their own default construction.
 */
#include "KeystoneCorrectionParamPrivate.h"

namespace Medora {

KeystoneCorrectionBaseParamPrivate::KeystoneCorrectionBaseParamPrivate(KEYSTONE_CORRECTION_TYPE type)
    : m_type(type)
{
}

KeystoneCorrectionBaseParamPrivate::~KeystoneCorrectionBaseParamPrivate() = default;

KEYSTONE_CORRECTION_TYPE KeystoneCorrectionBaseParamPrivate::getType() const
{
    return m_type;
}

KeystoneCorrectionRotationParamPrivate::KeystoneCorrectionRotationParamPrivate()
    : KeystoneCorrectionBaseParamPrivate(KEYSTONE_CORRECTION_ROTATION)
{
}

KeystoneCorrectionPerspectiveParamPrivate::KeystoneCorrectionPerspectiveParamPrivate()
    : KeystoneCorrectionBaseParamPrivate(KEYSTONE_CORRECTION_PERSPECTIVE)
{
}

} // namespace Medora
