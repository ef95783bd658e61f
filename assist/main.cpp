// lumiscope-assist: the companion program. Without an argument it confirms and runs the
// uninstallation; with any argument it asks for the analytics consent.
#include <QApplication>

#include "AppIdentity.h"
#include "AssistApp.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv); // removes the options Qt handles itself from argc
    lumi::applyApplicationIdentity();
    return assist::run(app, argc, QCoreApplication::applicationDirPath());
}
