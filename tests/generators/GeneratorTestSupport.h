#pragma once

#include "driverlib/generators/DriverSkeleton.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace gentest {

// The state a driver reported through ReflectCommsState, in order.
inline QList<int> States(const QSignalSpy& spy)
{
    QList<int> states;
    for (const auto& call : spy)
        states.append(call.at(0).toInt());
    return states;
}

inline const QList<ui::DialogRecord>& Shown()
{
    return ui::TestResponder::Instance().Shown();
}

inline QString TransportClass(QObject* transport)
{
    return transport ? QString::fromLatin1(transport->metaObject()->className()) : QString();
}

// Boxes are answered by the test responder; a box nobody expected fails.
class ResponderTest : public ::testing::Test {
protected:
    void SetUp() override { ui::TestResponder::Instance().Clear(); }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }
    static void AnswerBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    }
};

// A simulated instrument at a GPIB address, on virtual time.
template <typename Instrument>
class GpibBench : public ResponderTest {
protected:
    static constexpr int kAddress = 9;

    void SetUp() override
    {
        ResponderTest::SetUp();
        instrument.SetSplitAtAnyOf("\r\n");
        attachment = std::make_unique<sim::GpibAttachment>(bus.bus(), kAddress, instrument);
    }
    void TearDown() override
    {
        attachment.reset();
        ResponderTest::TearDown();
    }
    // A driver opened on the instrument; the traffic so far is forgotten.
    template <typename Driver>
    void Open(Driver& driver, bool autoCheck)
    {
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), autoCheck, false);
        ASSERT_TRUE(driver.InstrumentFound());
        Mark();
    }
    QByteArray Traffic() const { return instrument.RawInput().mid(mark); }
    void Mark() { mark = instrument.RawInput().size(); }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    Instrument instrument;
    std::unique_ptr<sim::GpibAttachment> attachment;
    qsizetype mark = 0;
};

using GpibGeneratorBench = GpibBench<sim::SimInstrument>;

// A simulated instrument on a pseudo-terminal that serial port 7 names;
// port 8 names a device that does not exist.
class PtyGeneratorBench : public ResponderTest {
protected:
    static constexpr int kPort = 7;

    void SetUp() override
    {
        ResponderTest::SetUp();
        instrument.SetSplitAtAnyOf("\r\n");
        link = std::make_unique<sim::PtyLink>(instrument);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM7", link->SlavePath(), "SERIAL.INI"));
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM8", "/nonexistent/ttyNone", "SERIAL.INI"));
    }
    void TearDown() override
    {
        link.reset();
        ResponderTest::TearDown();
    }

    sim::SimInstrument instrument;
    std::unique_ptr<sim::PtyLink> link;
};

} // namespace gentest
