/*
 * Builds and destroys child records, starting two strings empty, not null.
 */
#include "SceneChildInfo.h"

SCENE_CHILD_INFO::SCENE_CHILD_INFO()
    : strChildId(QLatin1String("")), strLastFace2dFilePath(QLatin1String(""))
{
}

SCENE_CHILD_INFO::~SCENE_CHILD_INFO() = default;
