/*
 * Forwards the progress window calls to one shared LoadedForm.
 */
#include "driverlib/scopes/ScopeProgress.h"

#include "driverlib/transport/LoadedForm.h"
#include "driverlib/transport/frmProgress.h"

namespace scopeprogress {
namespace {

trelix32::LoadedForm<trelix32::frmProgress>& Loaded()
{
    // Function-local, so the holder is constructed at the first call and not at program start.
    static trelix32::LoadedForm<trelix32::frmProgress> window;
    return window;
}

} // namespace

trelix32::frmProgress& Window()
{
    return Loaded().Get();
}

trelix32::frmProgress* Existing()
{
    return Loaded().Existing();
}

void Unload()
{
    Loaded().Unload();
}

} // namespace scopeprogress
