// One-line descriptions of the parameter objects the graph operations receive, written into
// their log lines before they act. Reading only; a null argument gives a fixed text.
#pragma once

#include <QString>

#include "VexaGstBgRemovalParam.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

class VexaGstRenderer;

namespace Medora {

class MEDIAFORGE_EXPORT ClassDescriptionHelper {
public:
    ClassDescriptionHelper() = delete;

    static QString toString(VexaGstRenderer* renderer);
    static QString toString(VexaGstTextParam& param);
    static QString toString(VexaGstMarqueeParam& param);
    static QString toString(const VexaGstQuad& quad);
    static QString toString(const VexaGstKeystoneCorrectionBaseParam* param);
    static QString toString(const VexaGstBgRemovalBaseParam* param);
};

} // namespace Medora
