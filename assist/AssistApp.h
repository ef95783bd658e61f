// Start-up of the companion program lumiscope-assist: the interface language, the translator
// and the choice of the window.
//
//   no argument      -> uninstallWindow (confirm, then run the removal program)
//   any argument     -> gaWindow (analytics consent, written to "ga.config"); the shared
//                       application-data folder is created first
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QApplication;
class QMainWindow;
class QTranslator;

namespace assist {

// The 16 language codes the companion knows; the first is the default.
const QStringList& knownLanguages();

// The language for a stored "AppLanguage" value and the system locale's name: the stored
// value unless it is "Unknown" or empty, else the locale's row of the table ("en_US" when
// the name contains "US" or matches no row); every "-" becomes "_".
QString chooseLanguage(const QString& stored, const QString& systemLocaleName);

// appDir + "/../Resources/TsGa/" + language + ".qm"
QString translationFile(const QString& appDir, const QString& language);

// Loads the language's translation file and installs the translator in every case.
std::unique_ptr<QTranslator> installTranslator(const QString& appDir, const QString& language);

// Applies the built-in style sheet of the skin stored in "config.ini" ("Skin00" by default).
void applySkin(QApplication& app);

// The window for an argument count as the application object leaves it (1: no argument).
std::unique_ptr<QMainWindow> createWindow(int argumentCount);

// Steps after the application object and the application identity exist: language,
// translator, skin, window, event loop. Returns the event loop's result.
int run(QApplication& app, int argumentCount, const QString& appDir);

} // namespace assist
