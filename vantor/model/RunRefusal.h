#pragma once

#include "common/VbError.h"

// The error an engine raises when it refuses a test (or a step) before it
// sends the test's first instrument command: error 5 with the reason. The
// instruments received nothing of it, so there is nothing to stop.
class RunRefusal : public VbError {
public:
    explicit RunRefusal(const QString& reason)
        : VbError(5, reason)
    {
    }
};
