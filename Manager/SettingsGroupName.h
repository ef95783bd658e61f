// Profile names, device ids and child ids become group paths of "config.ini". A name that
// is empty or holds a path separator would reach another group's keys (QSettings treats "/"
// and "\" as separators, and an empty name as the current group itself), so the stores
// refuse such names at their boundary.
#pragma once

#include <QString>

namespace lumi {

inline bool isValidSettingsGroupName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace lumi
