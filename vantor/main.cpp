#include "platform/profile/Profile.h"
#include "vantor/shell/Globals.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::profile::InstallDefaultFiles();
    QApplication::setApplicationName(ProductName);

    // The start-up procedure and the main window come with the shell; until
    // then the program shows an empty main window.
    QMainWindow window;
    window.setObjectName(QStringLiteral("Pulse1"));
    window.setWindowTitle(ProductName);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
