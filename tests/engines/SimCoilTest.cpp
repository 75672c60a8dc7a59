/*
 * Drives a simulated AC source with text commands while a simulated coil is attached to it, and
 * checks the currents it reports. Commands go in through Feed and replies come out through
 * TakeOutput, while the tests change and inspect the coil directly through the shared pointer.
 * Time is virtual, so heating is tested by advancing the clock.
 */
#include "platform/clock/Clock.h"
#include "sim/SimACSource.h"
#include "sim/SimCoil.h"

#include <QByteArray>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SimCoilTest : public ::testing::Test {
protected:
    void SetUp() override { source.SetCoil(coil); }
    QByteArray Query(const QByteArray& line)
    {
        source.ClearOutput();
        source.Feed(line + "\n");
        return source.TakeOutput(1000).trimmed();
    }
    void Send(const QByteArray& line) { Query(line); }
    double Reading() { return Query(":MEAS:CURR?").toDouble(); }

    // Declared first, so the virtual clock is in place before the source is built and is torn down
    // after it.
    platform::ScopedVirtualClock clock;
    sim::SimACSource source;
    std::shared_ptr<sim::SimCoil> coil = std::make_shared<sim::SimCoil>(2.0, 0.01);
};

TEST_F(SimCoilTest, TheSourceMeasuresThroughTheCoilsImpedance)
{
    Send(":SOUR:VOLT 10");
    EXPECT_EQ(Reading(), 0); // output off
    Send(":OUTP 1");
    // 10 V over hypot(2, 3.14) ohms gives about 2.69 A.
    const double ac = 10 / std::hypot(2.0, 2 * M_PI * 50 * 0.01);
    EXPECT_NEAR(Reading(), ac, 1e-4);
    EXPECT_NEAR(coil->Field(0.87), ac * 0.87, 1e-3);
    Send(":FREQ 60");
    EXPECT_NEAR(Reading(), 10 / std::hypot(2.0, 2 * M_PI * 60 * 0.01), 1e-4);
    Send(":MODE DC");
    EXPECT_NEAR(Query(":MEAS:CURR:DC?").toDouble(), 5.0, 1e-4); // the resistance alone
}

TEST_F(SimCoilTest, TheWindingWarmsWhileCurrentFlowsAndTheCurrentFalls)
{
    coil->SetHeating(0.001, 0.5);
    Send(":SOUR:VOLT 10");
    Send(":OUTP 1");
    const double first = Reading();
    clock.clock().Advance(10000);
    const double later = Reading();
    EXPECT_LT(later, first);
    EXPECT_GT(coil->Resistance(), 2.0);
    EXPECT_LE(coil->Resistance(), 2.5);
    // With the output off no heat is taken.
    Send(":OUTP 0");
    const double resistance = coil->Resistance();
    clock.clock().Advance(60000);
    Reading();
    EXPECT_DOUBLE_EQ(coil->Resistance(), resistance);
}

TEST_F(SimCoilTest, AnOpenCoilAndScriptedReadings)
{
    Send(":SOUR:VOLT 10");
    Send(":OUTP 1");
    coil->SetOpen(true);
    EXPECT_EQ(Reading(), 0);
    coil->SetOpen(false);
    coil->ScriptReadings({9.0, 0.0});
    EXPECT_EQ(Reading(), 9.0);
    EXPECT_EQ(Reading(), 0.0);
    EXPECT_GT(Reading(), 2.0); // measured again
    // The open-coil reading counts too: one open, two scripted, one measured.
    EXPECT_EQ(coil->Readings(), 4);
}

TEST_F(SimCoilTest, TheCurrentLimitHoldsTheCoilCurrent)
{
    Send("CURR 1.5");
    Send(":SOUR:VOLT 10");
    Send(":OUTP 1");
    // Without the limit 10 V would drive about 2.69 A, so 1.5 A can only come from the limit.
    EXPECT_NEAR(Reading(), 1.5, 1e-4);
}

} // namespace
