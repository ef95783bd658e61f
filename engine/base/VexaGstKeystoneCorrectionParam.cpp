/*
 * Implements the correction parameters as shells around one heap object that the base class holds
 * and deletes. The derived constructor picks the private class, which later answers getType(). A
 * perspective correction keeps its values inside that object, while a rotation keeps its two
 * values in its own public fields. Assignment therefore copies contents between two existing
 * private objects and never moves the pointer.
 */
#include "VexaGstKeystoneCorrectionParam.h"

#include "KeystoneCorrectionParamPrivate.h"

namespace Medora {

VexaGstKeystoneCorrectionBaseParam::VexaGstKeystoneCorrectionBaseParam(KeystoneCorrectionBaseParamPrivate* d)
    : d_ptr(d)
{
}

VexaGstKeystoneCorrectionBaseParam::~VexaGstKeystoneCorrectionBaseParam()
{
    // Sole place where the private object is released; a derived class that deleted it too would
    // free it twice.
    delete d_ptr;
}

VexaGstKeystoneCorrectionBaseParam& VexaGstKeystoneCorrectionBaseParam::operator=(
    const VexaGstKeystoneCorrectionBaseParam& other)
{
    (void)other;
    // Copying d_ptr here would leave two parameters owning one object, and both destructors would
    // delete it.
    return *this;
}

KEYSTONE_CORRECTION_TYPE VexaGstKeystoneCorrectionBaseParam::getType() const
{
    return d_ptr->getType();
}

VexaGstKeystoneCorrectionRotationParam::VexaGstKeystoneCorrectionRotationParam()
    : VexaGstKeystoneCorrectionBaseParam(new KeystoneCorrectionRotationParamPrivate())
{
}

VexaGstKeystoneCorrectionRotationParam::VexaGstKeystoneCorrectionRotationParam(float horizontal, float vertical)
    : VexaGstKeystoneCorrectionBaseParam(new KeystoneCorrectionRotationParamPrivate())
    , horizontal(horizontal)
    , vertical(vertical)
{
}

VexaGstKeystoneCorrectionRotationParam& VexaGstKeystoneCorrectionRotationParam::operator=(
    const VexaGstKeystoneCorrectionRotationParam& other)
{
    // The casts hold because both rotation constructors install a rotation private object. The
    // base operator is not called, since it copies nothing.
    if (this != &other) {
        *static_cast<KeystoneCorrectionRotationParamPrivate*>(d_ptr) =
            *static_cast<const KeystoneCorrectionRotationParamPrivate*>(other.d_ptr);
        horizontal = other.horizontal;
        vertical = other.vertical;
    }
    return *this;
}

VexaGstKeystoneCorrectionPerspectiveParam::VexaGstKeystoneCorrectionPerspectiveParam()
    : VexaGstKeystoneCorrectionBaseParam(new KeystoneCorrectionPerspectiveParamPrivate())
{
}

VexaGstKeystoneCorrectionPerspectiveParam::VexaGstKeystoneCorrectionPerspectiveParam(const VexaGstQuad& quad,
                                                                                     const QRect& outputRect)
    : VexaGstKeystoneCorrectionBaseParam(new KeystoneCorrectionPerspectiveParamPrivate())
{
    // The base constructor has already stored d_ptr, so perspective() is usable in this body.
    perspective()->quad = quad;
    perspective()->outputRect = outputRect;
}

VexaGstKeystoneCorrectionPerspectiveParam& VexaGstKeystoneCorrectionPerspectiveParam::operator=(
    const VexaGstKeystoneCorrectionPerspectiveParam& other)
{
    // Each side keeps its own private object, so a later setQuad() on one does not replace the
    // quadrilateral held by the other.
    if (this != &other) {
        *perspective() = *other.perspective();
    }
    return *this;
}

KeystoneCorrectionPerspectiveParamPrivate* VexaGstKeystoneCorrectionPerspectiveParam::perspective() const
{
    // The constructors install nothing else.
    return static_cast<KeystoneCorrectionPerspectiveParamPrivate*>(d_ptr);
}

VexaGstQuad VexaGstKeystoneCorrectionPerspectiveParam::getQuad() const
{
    return perspective()->quad;
}

void VexaGstKeystoneCorrectionPerspectiveParam::setQuad(const VexaGstQuad& quad)
{
    perspective()->quad = quad;
}

QRect VexaGstKeystoneCorrectionPerspectiveParam::getOutputRect() const
{
    return perspective()->outputRect;
}

void VexaGstKeystoneCorrectionPerspectiveParam::setOutputRect(const QRect& outputRect)
{
    perspective()->outputRect = outputRect;
}

} // namespace Medora
