#pragma once

// The EUT supply frequency measured by the pulse generator's channel 4; the
// selected test type's channel is selected again afterwards. 0 when the
// instrument gives no reading.
double MeasureEutFrequency();
