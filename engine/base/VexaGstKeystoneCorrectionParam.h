// Keystone correction parameters: how the application asks a graph to straighten a camera
// picture. A rotation correction tilts the picture by a horizontal and a vertical value; a
// perspective correction maps a quadrilateral of the source picture (a document's corners)
// onto an output rectangle. Each parameter owns one private data object
// (KeystoneCorrectionParamPrivate.h). There is no copy constructor: a copy is made by
// default construction of the same class followed by assignment.
#pragma once

#include <QRect>

#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

enum KEYSTONE_CORRECTION_TYPE : int {
    KEYSTONE_CORRECTION_ROTATION = 0,
    KEYSTONE_CORRECTION_PERSPECTIVE = 1,
};

class KeystoneCorrectionBaseParamPrivate;
class KeystoneCorrectionPerspectiveParamPrivate;

class MEDIAFORGE_EXPORT VexaGstKeystoneCorrectionBaseParam {
public:
    // For the derived classes: takes ownership of the private object.
    explicit VexaGstKeystoneCorrectionBaseParam(KeystoneCorrectionBaseParamPrivate* d);
    virtual ~VexaGstKeystoneCorrectionBaseParam();
    VexaGstKeystoneCorrectionBaseParam(const VexaGstKeystoneCorrectionBaseParam&) = delete;
    // Copies nothing at this level: assigning through the base class leaves the target as it was.
    VexaGstKeystoneCorrectionBaseParam& operator=(const VexaGstKeystoneCorrectionBaseParam& other);

    KEYSTONE_CORRECTION_TYPE getType() const;

protected:
    KeystoneCorrectionBaseParamPrivate* d_ptr;
};

class MEDIAFORGE_EXPORT VexaGstKeystoneCorrectionRotationParam : public VexaGstKeystoneCorrectionBaseParam {
public:
    VexaGstKeystoneCorrectionRotationParam();
    VexaGstKeystoneCorrectionRotationParam(float horizontal, float vertical);
    VexaGstKeystoneCorrectionRotationParam(const VexaGstKeystoneCorrectionRotationParam&) = delete;
    // Copies the kind, horizontal and vertical.
    VexaGstKeystoneCorrectionRotationParam& operator=(const VexaGstKeystoneCorrectionRotationParam& other);

    // Correction in each direction; 0.0 means none. Set on the source's mixer pad as
    // "keystone-correction-horizontal" and "keystone-correction-vertical".
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

class MEDIAFORGE_EXPORT VexaGstKeystoneCorrectionPerspectiveParam : public VexaGstKeystoneCorrectionBaseParam {
public:
    VexaGstKeystoneCorrectionPerspectiveParam();
    VexaGstKeystoneCorrectionPerspectiveParam(const VexaGstQuad& quad, const QRect& outputRect);
    VexaGstKeystoneCorrectionPerspectiveParam(const VexaGstKeystoneCorrectionPerspectiveParam&) = delete;
    // Copies the kind, the quadrilateral and the output rectangle.
    VexaGstKeystoneCorrectionPerspectiveParam& operator=(const VexaGstKeystoneCorrectionPerspectiveParam& other);

    VexaGstQuad getQuad() const;
    void setQuad(const VexaGstQuad& quad);
    QRect getOutputRect() const;
    void setOutputRect(const QRect& outputRect);

private:
    KeystoneCorrectionPerspectiveParamPrivate* perspective() const;
};

} // namespace Medora
