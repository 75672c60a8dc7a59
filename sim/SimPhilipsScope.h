#pragma once

#include "sim/SimTektronixScope.h"

namespace sim {

// A simulated oscilloscope as the Philips driver talks to it: the Tektronix
// command set, one combined set-up line, and "WAVF?" answered in the older,
// shorter preamble layout. Its identity holds "TDS", which the Philips
// driver accepts.
class SimPhilipsScope : public SimTektronixScope {
public:
    SimPhilipsScope();
};

} // namespace sim
