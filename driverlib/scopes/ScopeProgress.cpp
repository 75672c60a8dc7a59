#include "driverlib/scopes/ScopeProgress.h"

#include "driverlib/transport/frmProgress.h"

#include <QPointer>

namespace scopeprogress {
namespace {

QPointer<trelix32::frmProgress>& Loaded()
{
    static QPointer<trelix32::frmProgress> window;
    return window;
}

} // namespace

trelix32::frmProgress& Window()
{
    if (!Loaded())
        Loaded() = new trelix32::frmProgress();
    return *Loaded();
}

trelix32::frmProgress* Existing()
{
    return Loaded().data();
}

void Unload()
{
    // Deleted at once, so no window outlives the read-out even when no
    // event loop runs afterwards.
    delete Loaded().data();
}

} // namespace scopeprogress
