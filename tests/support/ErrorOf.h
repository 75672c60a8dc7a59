#pragma once

#include "common/VbError.h"

#include <QString>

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

// Runs a client's `call` and returns what the client reads: "success", or
// "Error n: text" for the VbError it raised.
template <typename Call>
QString AnswerOf(Call&& call)
{
    try {
        call();
    } catch (const VbError& error) {
        return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    return QStringLiteral("success");
}

} // namespace testsupport
