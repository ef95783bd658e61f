// The built-in user-interface resources that the programs compile in: the skins' style
// sheets (":/Resource/<skin>/allStyle.qss") and the images (":/image/...").
#pragma once

#include <QString>

namespace lumi {

// Registers the built-in resources; safe to call more than once and from any thread.
// Resources linked from a static library are registered only through this call.
void initUiResources();

// The built-in style sheet of a skin ("Skin00" dark, "Skin01" light), or an empty text.
QString builtInStyleSheet(const QString& skin);

} // namespace lumi
