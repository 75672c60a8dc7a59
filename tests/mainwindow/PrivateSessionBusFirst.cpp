#include "RemoteSessionBus.h"

#include <gtest/gtest.h>

namespace {

// Qt keeps the first session bus the process connects to: a test that starts
// the program before any test has asked for the private bus would leave the
// program's server on the shared bus and later clients on the private one.
// The private bus is therefore set up before the first test.
class PrivateSessionBusFirst : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(remotetest::UsePrivateSessionBus()); }
};

[[maybe_unused]] ::testing::Environment* const privateSessionBusFirst =
    ::testing::AddGlobalTestEnvironment(new PrivateSessionBusFirst);

} // namespace
