// Private data of the keystone correction parameters (VexaGstKeystoneCorrectionParam.h):
// the kind, and for a perspective correction the source quadrilateral and the output
// rectangle. A public parameter creates its private object in its constructor and deletes
// it through the virtual destructor; the kind never changes after construction.
#pragma once

#include <QRect>

#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT KeystoneCorrectionBaseParamPrivate {
public:
    explicit KeystoneCorrectionBaseParamPrivate(KEYSTONE_CORRECTION_TYPE type);
    virtual ~KeystoneCorrectionBaseParamPrivate();

    KEYSTONE_CORRECTION_TYPE getType() const;

protected:
    // Copies between two private objects of the same kind only (the public classes' assignment).
    KeystoneCorrectionBaseParamPrivate(const KeystoneCorrectionBaseParamPrivate&) = default;
    KeystoneCorrectionBaseParamPrivate& operator=(const KeystoneCorrectionBaseParamPrivate&) = default;

private:
    KEYSTONE_CORRECTION_TYPE m_type;
};

// Kind 0: the horizontal and vertical values live in the public rotation parameter itself.
class MEDIAFORGE_EXPORT KeystoneCorrectionRotationParamPrivate : public KeystoneCorrectionBaseParamPrivate {
public:
    KeystoneCorrectionRotationParamPrivate();
    KeystoneCorrectionRotationParamPrivate(const KeystoneCorrectionRotationParamPrivate&) = delete;
    KeystoneCorrectionRotationParamPrivate& operator=(const KeystoneCorrectionRotationParamPrivate&) = default;
};

// Kind 1: the quadrilateral in the source picture (all corners (0, 0) at first) and the
// output rectangle it is mapped onto (null at first: left 0, top 0, right -1, bottom -1).
class MEDIAFORGE_EXPORT KeystoneCorrectionPerspectiveParamPrivate : public KeystoneCorrectionBaseParamPrivate {
public:
    KeystoneCorrectionPerspectiveParamPrivate();
    KeystoneCorrectionPerspectiveParamPrivate(const KeystoneCorrectionPerspectiveParamPrivate&) = delete;
    KeystoneCorrectionPerspectiveParamPrivate& operator=(const KeystoneCorrectionPerspectiveParamPrivate&) = default;

    VexaGstQuad quad;
    QRect outputRect;
};

} // namespace Medora
