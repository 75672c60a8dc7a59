/*
 * Runs the switch and source drivers against simulated instruments and checks that a GPIB library
 * loaded at run time behaves just as the built-in bus does. Session plays one fixed conversation
 * over the route it is given and writes down what happened as lines of text, so two routes are
 * compared by comparing two lists. The failure tests use OpenSwitchAnsweringBoxes instead, which
 * must queue its answers before the driver opens. The GPIB registration and the dialog responder
 * outlive a single run, so they are reset before each test and again in each Session.
 */
#include "tests/support/GpibRoute.h"

#include "driverlib/acsource/ACSRC.h"
#include "driverlib/acsource/ACSwitch.h"
#include "driverlib/transport/TransportErrors.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/Ni488.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The AC switch (address 5) and the AC source (address 7) drivers over GPIB,
// through the built-in simulated bus and through the test GPIB library
// loaded as the system's library is.
namespace {

constexpr int kSwitchAddress = 5;
constexpr int kSourceAddress = 7;

class GpibLibraryDriversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGPIBGlobalsRegistration();
        ui::TestResponder::Instance().Clear();
        // Both entries are written before each test, so a value left by an earlier one cannot
        // change the traffic. The model has to match the identity the simulated source gives.
        ASSERT_TRUE(platform::profile::WriteString("SOURCES", "AC SOURCE 3000", "3,SINGLE", "SOURCES.INI"));
        ASSERT_TRUE(platform::profile::WriteString("GENERAL", "SLOW_DOWN", "0", "SOURCES.INI"));
    }
    void TearDown() override
    {
        // Makes the number of queued answers binding: a test that expects more boxes than were
        // shown fails here.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    // Read timeouts of the silent instruments run on this clock instead of real time.
    platform::ScopedVirtualClock clock;
};

std::string Text(const QVariant& value)
{
    // Trimmed, so that a terminator left on a reply does not show; a lost reply becomes an empty
    // text after its label.
    return value.toString().trimmed().toStdString();
}

// Gives ibsta as four hex digits and iberr in decimal, for example "ibsta 0100 iberr 6". Both
// describe the last GPIB call only, so read them before the next call is made.
std::string StatusText()
{
    return QStringLiteral("ibsta %1 iberr %2").arg(gpib::ibsta(), 4, 16, QLatin1Char('0')).arg(gpib::iberr()).toStdString();
}

// Puts a bar after each line, so an empty line still shows and an empty list gives an empty text.
std::string Lines(const QList<QByteArray>& lines)
{
    std::string text;
    for (const QByteArray& line : lines)
        text += line.toStdString() + "|";
    return text;
}

std::string Boxes()
{
    std::string text;
    for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
        text += box.title.toStdString() + ": " + box.prompt.toStdString() + "|";
    return text;
}

// Both drivers opened, identified, asked, and each then losing its reply;
// written down as the drivers' results, the GPIB status and what the
// instruments received.
std::vector<std::string> Session(GpibRoute route)
{
    // Repeats part of the fixture's set-up because one test calls this function twice, and the
    // second run must not start from what the first left behind.
    ResetGPIBGlobalsRegistration();
    ui::TestResponder::Instance().Clear();
    // Declared first so that it is destroyed last, after the drivers and the attachments that use
    // its bus.
    SimulatedGpib gpib(route);
    sim::SimACSwitch simSwitch;
    sim::SimACSource simSource;
    sim::GpibAttachment switchLink(gpib.bus(), kSwitchAddress, simSwitch);
    sim::GpibAttachment sourceLink(gpib.bus(), kSourceAddress, simSource);
    simSwitch.SetFrequencyText("50.01");

    std::vector<std::string> seen;
    ACSwitch acSwitch;
    QSignalSpy switchStates(&acSwitch, &DriverFrame::ReflectCommsState);
    // Error checking is off for the switch and on for the source below, which is why :SYST:ERR?
    // appears only in the source's traffic.
    acSwitch.QuickInitialise(QStringLiteral("IEEE"), QString::number(kSwitchAddress), false, false);
    seen.push_back("switch found: " + std::to_string(acSwitch.InstrumentFound()));
    seen.push_back("switch clears: " + std::to_string(simSwitch.DeviceClearCount()));
    seen.push_back("switch identity: " + Text(acSwitch.NAME(1)));
    seen.push_back("switch frequency: " + Text(acSwitch.GetFrequency()));
    // From here the switch still receives queries but does not answer. The second frequency query
    // is therefore in its list, its result is empty, and the timeout costs the driver its link:
    // found turns to 0 and a second state is reported.
    simSwitch.SetSilent(true);
    seen.push_back("silent switch frequency: " + Text(acSwitch.GetFrequency()));
    seen.push_back("after it: " + StatusText());
    seen.push_back("switch found: " + std::to_string(acSwitch.InstrumentFound()));
    seen.push_back("switch states: " + std::to_string(switchStates.size()));
    seen.push_back("switch received: " + Lines(simSwitch.Received()));

    ACSRC source;
    source.QuickInitialise(QStringLiteral("IEEE"), QString::number(kSourceAddress), true, false);
    seen.push_back("source found: " + std::to_string(source.InstrumentFound()));
    seen.push_back("source clears: " + std::to_string(simSource.DeviceClearCount()));
    seen.push_back("source identity: " + Text(source.NAME(1)));
    seen.push_back("source model: " + source.Instrumentname().toStdString());
    simSource.SetSilent(true);
    seen.push_back("silent source identity: " + Text(source.NAME(1)));
    seen.push_back("after it: " + StatusText());
    seen.push_back("source found: " + std::to_string(source.InstrumentFound()));
    seen.push_back("source received: " + Lines(simSource.Received()));
    seen.push_back("boxes: " + Boxes());
    return seen;
}

// Opening the switch through a library that cannot reach the board: the
// messages shown and the link state reported.
struct FailedOpening {
    std::string boxes;
    // The last state reported, not a count; 0 if none was.
    int states;
    bool found;
};

FailedOpening OpenSwitchAnsweringBoxes(int boxes)
{
    // One answer for each box the caller expects.
    for (int i = 0; i < boxes; ++i)
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ACSwitch acSwitch;
    QSignalSpy states(&acSwitch, &DriverFrame::ReflectCommsState);
    acSwitch.QuickInitialise(QStringLiteral("IEEE"), QString::number(kSwitchAddress), false, false);
    // Sent on the link that has just failed. It must add no box of its own, so the callers' box
    // counts cover this command as well as the opening.
    acSwitch.SetMode(1, QStringLiteral("NORMAL"));
    return {Boxes(), static_cast<int>(states.size()) ? states.last().at(0).toInt() : 0, acSwitch.InstrumentFound()};
}

} // namespace

TEST_F(GpibLibraryDriversTest, TheDriversSendTheSameTrafficThroughTheLibraryAsThroughTheBuiltInBus)
{
    // The routes are compared with each other first and the built-in one with the fixed list
    // afterwards, so a failure shows whether the library differs or both have changed.
    const std::vector<std::string> builtIn = Session(GpibRoute::BuiltInBus);
    const std::vector<std::string> library = Session(GpibRoute::TestLibrary);
    EXPECT_EQ(library, builtIn);

    // The ibsta value is a set of bits: 0100 is a completed call (CMPL), and 8100 adds the error
    // bit 8000 (ERR). An iberr of 6 is EABO, the aborted read.
    const std::vector<std::string> expected = {
        "switch found: 1",
        "switch clears: 1",
        "switch identity: Harlund,AC Switch 3,SN1001,HW2,FW1.4",
        "switch frequency: 50.01",
        "silent switch frequency: ",
        // The lost link was closed after the timeout: that call succeeded,
        // the error number stays the timeout's.
        "after it: ibsta 0100 iberr 6",
        "switch found: 0",
        "switch states: 2",
        "switch received: *CLS|*IDN?|:MEASURE:FREQUENCY?|:MEASURE:FREQUENCY?|",
        "source found: 1",
        "source clears: 1",
        "source identity: Harlund,AC SOURCE 3000,SN2001,FW2.10",
        "source model: AC SOURCE 3000",
        "silent source identity: ",
        // The link check closed the device; the next commands went to it
        // closed (EDVR) and reached nothing.
        "after it: ibsta 8100 iberr 0",
        "source found: 0",
        "source received: *IDN?|:SYST:REM|*IDN?|VOLT:RANG?|:SYST:ERR?|*IDN?|",
        "boxes: ",
    };
    EXPECT_EQ(builtIn, expected);
}

TEST_F(GpibLibraryDriversTest, ALibraryThatLacksACallGivesTheMissingDriverMessageAndALostLink)
{
    const QString file = TestGpibLibraryFile("TestGpibWithoutIbclr");
    // Must exist before the driver opens, and stays in force until the end of the test.
    ScopedGpibLibraryChoice choice(file);
    // Two boxes are expected: first the one naming the missing call, then the driver's own GPIB
    // error.
    const FailedOpening opening = OpenSwitchAnsweringBoxes(2);
    EXPECT_FALSE(opening.found);
    EXPECT_EQ(opening.states, 2);
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Trelix32"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(file + QStringLiteral(" has no ibclr")));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("GPIB Error"));
    EXPECT_TRUE(Shown().at(1).prompt.startsWith(QStringLiteral(" Windows Error\r\r")));
}

TEST_F(GpibLibraryDriversTest, ALibraryWithoutItsBoardGivesTheGpibErrorAndALostLink)
{
    SimulatedGpib gpib(GpibRoute::TestLibrary);
    // The library itself loads complete and only the board is gone, so a single box is expected,
    // without the missing driver message.
    gpib.bus().SetAvailable(false);
    sim::SimACSwitch simSwitch;
    sim::GpibAttachment switchLink(gpib.bus(), kSwitchAddress, simSwitch);
    const FailedOpening opening = OpenSwitchAnsweringBoxes(1);
    EXPECT_FALSE(opening.found);
    EXPECT_EQ(opening.states, 2);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("GPIB Error"));
    EXPECT_TRUE(Shown().at(0).prompt.startsWith(QStringLiteral(" Windows Error\r\r")));
    // The switch is attached at the right address, so the empty input shows that nothing got past
    // the missing board.
    EXPECT_TRUE(simSwitch.RawInput().isEmpty());
}
