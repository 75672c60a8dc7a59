#pragma once

#include <QString>

// The oscilloscopes' scale texts read as volts per division (or seconds).
// Both split the caller's text in place, as GetParameter does: on return it
// holds what the second split left of it.

// Tektronix form: the number before the first ".", the unit after it up to
// the first "V"; a unit ending in "m" divides by 1000, in "u" by 10^6 (exact
// case). The digits after the "." belong to the unit and are not read.
double TektronixVoltsPerDiv(QString& sValue);

// LeCroy form: the number before the first "_", the unit after it up to the
// first "/"; its first letter in either case: K x1000, M /1000, U /10^6,
// N /10^9, P /10^12.
double LeCroyVoltsPerDiv(QString& sValue);
