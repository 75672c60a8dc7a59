#include "platform/gpib/Ni488.h"
#include "vantor/base/Globals.h"
#include "platform/ui/DesignFonts.h"
#include "vantor/shell/Main.h"
#include "vantor/shell/SystemSignals.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductName);
    ui::UseDesignFonts();
    // The window's close runs the close-down; the program ends with it.
    QApplication::setQuitOnLastWindowClosed(true);
    CommandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    // The system's GPIB library when there is one, once for the whole run.
    gpib::ChooseGpibDriver();

    const int exitCode = Main();
    if (!ApplicationLoaded)
        return exitCode;
    // From here on the system's signals close the program as a close of its
    // window by the system does; during the start-up they end it at once.
    CloseDownOnSystemSignals();
    return app.exec();
}
