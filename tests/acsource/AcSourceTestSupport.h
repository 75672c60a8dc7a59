#pragma once

#include "driverlib/acsource/ACSRC.h"
#include "driverlib/acsource/ACSwitch.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSwitch.h"
#include "sim/SimInstrument.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

// Drivers against simulated instruments on the simulated GPIB bus, on
// virtual time: the switch at address 5, a plain source at address 6.
class GpibBench : public ::testing::Test {
protected:
    static constexpr int kSwitchAddress = 5;
    static constexpr int kSourceAddress = 6;

    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSwitchAddress, simSwitch);
        sourceLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSourceAddress, simSource);
    }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    // An opened switch driver; the opening traffic is forgotten.
    void OpenSwitch(ACSwitch& driver, bool autoCheck)
    {
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kSwitchAddress), autoCheck, false);
        ASSERT_TRUE(driver.InstrumentFound());
        simSwitch.ClearReceived();
        rawMark = simSwitch.RawInput().size();
    }
    // What the switch received since the last mark, byte for byte.
    QByteArray SwitchTraffic() const { return simSwitch.RawInput().mid(rawMark); }
    void MarkSwitchTraffic() { rawMark = simSwitch.RawInput().size(); }

    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSwitch simSwitch;
    sim::SimInstrument simSource;
    std::unique_ptr<sim::GpibAttachment> switchLink;
    std::unique_ptr<sim::GpibAttachment> sourceLink;
    qsizetype rawMark = 0;
};

// One line a driver reported through its progress signal (index, text,
// colour).
struct Line {
    int index;
    QString text;
    int colour;
    bool operator==(const Line& o) const { return index == o.index && text == o.text && colour == o.colour; }
};

inline void PrintTo(const Line& line, std::ostream* os)
{
    *os << line.index << " \"" << line.text.toStdString() << "\" " << line.colour;
}

// The lines a driver reported, in order.
inline QList<Line> Lines(const QSignalSpy& spy)
{
    QList<Line> lines;
    for (const auto& call : spy)
        lines.append({call.at(0).toInt(), call.at(1).toString(), call.at(2).toInt()});
    return lines;
}

// The states a driver reported through ReflectCommsState, in order.
inline QList<int> States(const QSignalSpy& spy)
{
    QList<int> states;
    for (const auto& call : spy)
        states.append(call.at(0).toInt());
    return states;
}
