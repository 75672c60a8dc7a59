#pragma once

#include "common/VbError.h"

namespace testsupport {

// Runs `call` and returns the VbError number it raised, or 0 when it raised none.
template <typename Call>
int ErrorOf(Call&& call)
{
    try {
        call();
    } catch (const VbError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace testsupport
