#include "driverlib/generators/DownloadWindows.h"

#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmProgress.h"

#include <QApplication>
#include <QPointer>

namespace downloadwindows {

namespace {

QPointer<trelix32::FrmDownLoad>& DownloadInstance()
{
    static QPointer<trelix32::FrmDownLoad> window;
    return window;
}

QPointer<trelix32::frmProgress>& ProgressInstance()
{
    static QPointer<trelix32::frmProgress> window;
    return window;
}

} // namespace

trelix32::FrmDownLoad& DownloadWindow()
{
    auto& window = DownloadInstance();
    if (!window)
        window = new trelix32::FrmDownLoad();
    return *window;
}

void UnloadDownloadWindow()
{
    delete DownloadInstance().data();
}

trelix32::frmProgress& ProgressWindow()
{
    auto& window = ProgressInstance();
    if (!window)
        window = new trelix32::frmProgress();
    return *window;
}

void UnloadProgressWindow()
{
    delete ProgressInstance().data();
}

namespace {
bool hourglassShown = false;
}

void ShowHourglass()
{
    if (!hourglassShown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    hourglassShown = true;
}

void ShowArrow()
{
    if (hourglassShown)
        QApplication::restoreOverrideCursor();
    hourglassShown = false;
}

} // namespace downloadwindows
