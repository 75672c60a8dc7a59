#pragma once

#include "common/VbError.h"

// The error a driver call of a stopped run ends with, at once: error 5 with
// the stop as its reason. The stop has sent its stop lines and records the
// run's end itself; the error only takes the run back to its press.
class RunStoppedError : public VbError {
public:
    explicit RunStoppedError(const QString& reason)
        : VbError(5, reason)
    {
    }
};
