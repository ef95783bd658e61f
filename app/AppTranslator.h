// The main program's translation: "<Resources>/Ts/<language>.qm" of the bundle (English when
// the language has no file). Applying another language replaces the installed translator, so
// every widget receives QEvent::LanguageChange and re-translates itself.
#pragma once

#include <QString>

namespace lumi::app {

// resourcesDir: the bundle's Resources folder. False (and a log line) when neither the
// language's file nor the English one loads; the texts then stay as they are.
bool applyLanguage(const QString& resourcesDir, const QString& language);

} // namespace lumi::app
