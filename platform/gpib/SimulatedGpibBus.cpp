/*
 * Puts a simulated bus in place of the installed one, and restores that one at scope end.
 */
#include "platform/gpib/SimulatedGpibBus.h"

#include "platform/gpib/Ni488.h"

namespace gpib {

ScopedSimulatedGpibBus::ScopedSimulatedGpibBus()
    : previous_(InstalledBus())
{
    InstallBus(&bus_);
    ResetDriver();
}

ScopedSimulatedGpibBus::~ScopedSimulatedGpibBus()
{
    InstallBus(previous_);
    ResetDriver();
}

} // namespace gpib
