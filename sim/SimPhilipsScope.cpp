/*
 * Sets up the Tektronix simulation with the older layout and a Philips identity.
 */
#include "sim/SimPhilipsScope.h"

namespace sim {

SimPhilipsScope::SimPhilipsScope()
    : SimTektronixScope(true)
{
    SetIdentity("PHILIPS,TDS PM3394B,SN0815,V1.2");
}

} // namespace sim
