#pragma once

#include "common/VbError.h"
#include "vantor/base/Globals.h"

class CTestInfo;
class CTime;

// The shared test objects as the run path uses them: the object itself, or
// error 91 (no object) when it does not exist.
inline CTestInfo& RequiredTest()
{
    if (!CurrentTest)
        throw VbError(91);
    return *CurrentTest;
}

inline CTime& RequiredTiming()
{
    if (!TestTiming)
        throw VbError(91);
    return *TestTiming;
}
