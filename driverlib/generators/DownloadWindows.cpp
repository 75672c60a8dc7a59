/*
 * Holds the two windows as function-local statics, so each holder is built at the first call that
 * needs it and then reused. The wait cursor is tracked by one flag.
 */
#include "driverlib/generators/DownloadWindows.h"

#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/LoadedForm.h"
#include "driverlib/transport/frmProgress.h"

#include <QApplication>

namespace downloadwindows {

namespace {

trelix32::LoadedForm<trelix32::FrmDownLoad>& Download()
{
    static trelix32::LoadedForm<trelix32::FrmDownLoad> window;
    return window;
}

trelix32::LoadedForm<trelix32::frmProgress>& Progress()
{
    static trelix32::LoadedForm<trelix32::frmProgress> window;
    return window;
}

} // namespace

trelix32::FrmDownLoad& DownloadWindow()
{
    return Download().Get();
}

void UnloadDownloadWindow()
{
    Download().Unload();
}

trelix32::frmProgress& ProgressWindow()
{
    return Progress().Get();
}

void UnloadProgressWindow()
{
    Progress().Unload();
}

namespace {
bool hourglassShown = false;
}

void ShowHourglass()
{
    // Qt stacks override cursors. The flag lets repeated calls push one entry, so a single
    // ShowArrow takes it off again.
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
