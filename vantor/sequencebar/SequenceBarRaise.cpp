/*
 * Passes a VbError from the handler to ShowRunTimeError; exceptions of other types still
 * propagate.
 */
#include "vantor/sequencebar/SequenceBarRaise.h"

#include "common/VbError.h"
#include "vantor/base/ShellRoutines.h"

void RaiseHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const VbError& error) {
        ShowRunTimeError(error);
    }
}
