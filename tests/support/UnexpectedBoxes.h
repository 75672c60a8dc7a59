#pragma once

#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

// A box no test expected fails the test that showed it: how every test
// starts.
inline void FailOnUnexpectedBoxes()
{
    ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
        ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                      << "\" / \"" << record.prompt.toStdString() << "\"";
    });
}

// Until the scope ends, a box no test expected is answered as Escape would
// answer it, for a test that judges a run by its record rather than by the
// boxes on the way.
class ScopedUnexpectedBoxesAnswered {
public:
    ScopedUnexpectedBoxesAnswered() { ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {}); }
    ~ScopedUnexpectedBoxesAnswered() { FailOnUnexpectedBoxes(); }
    ScopedUnexpectedBoxesAnswered(const ScopedUnexpectedBoxesAnswered&) = delete;
    ScopedUnexpectedBoxesAnswered& operator=(const ScopedUnexpectedBoxesAnswered&) = delete;
};

} // namespace testsupport
