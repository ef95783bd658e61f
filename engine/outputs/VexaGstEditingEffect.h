// Effects the editing graph applies to a whole film: a flip (mirror) or a rotation. The caller
// sets the mode after construction; the graph keeps copies of what it is given.
#pragma once

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstEditingEffect {
public:
    enum EFFECT_TYPE : int { FLIP = 0, ROTATE = 1 };

    virtual ~VexaGstEditingEffect();
    EFFECT_TYPE getType() const { return m_type; }

protected:
    explicit VexaGstEditingEffect(EFFECT_TYPE type);

private:
    EFFECT_TYPE m_type;
};

class MEDIAFORGE_EXPORT VexaGstFlipEffect : public VexaGstEditingEffect {
public:
    VexaGstFlipEffect();
    ~VexaGstFlipEffect() override;

    // 1 horizontal, 2 vertical; any other value flips nothing.
    int flipMode = 0;
};

class MEDIAFORGE_EXPORT VexaGstRotateEffect : public VexaGstEditingEffect {
public:
    VexaGstRotateEffect();
    ~VexaGstRotateEffect() override;

    // 1 to 15 (turns, mirrors and their combinations); any other value turns nothing.
    int rotateMode = 0;
};
