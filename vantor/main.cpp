#include "platform/profile/Profile.h"
#include "vantor/mainwindow/Pulse1.h"
#include "vantor/shell/Globals.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::profile::InstallDefaultFiles();
    QApplication::setApplicationName(ProductName);

    // The start-up procedure comes with the shell; until then the program
    // shows the main window's frame.
    LoadPulse1()->show();
    return app.exec();
}
