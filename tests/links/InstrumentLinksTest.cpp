/*
 * Opens, uses, drops and closes the links to the AC switch and the AC source, checking both what
 * reaches the instruments and what the window shows. Some tests talk to simulated instruments,
 * over the bench's own links or over pseudo-terminals, and compare the order of the lines
 * received. Others put in a FakeDriver and compare the recorded driver calls. Opening the source
 * follows a fixed path: set up the driver, identify, set the mode, set the range, then ask for the
 * output state, which ends up on the EUT display. Menu captions, panels, the comms field and
 * CommunicationsOpen have to follow each change of a link.
 */
#include "tests/links/FakeDriver.h"
#include "tests/links/LinksBench.h"

#include "vantor/links/InstrumentLinks.h"
#include "sim/PtyLink.h"
#include "tests/support/FastClock.h"

#include <QThread>

#include <QMenu>

namespace {

// The position of the first line at or after `from` that starts with `text`.
qsizetype IndexOf(const QList<QByteArray>& lines, const char* text, qsizetype from = 0)
{
    // Lines are trimmed and compared by their beginning, so line endings do not matter. The line
    // at from is itself included: to find the next match, start one past the last.
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines.at(i).trimmed().startsWith(text))
            return i;
    // Callers rely on a miss being below 0, as valid positions start at 0.
    return -1;
}

} // namespace

// Runs the opening with the SYNC_PROBLEM entry absent, present with a plain text, and present with
// a command, and checks the order of the lines at the source in each case.
TEST_F(LinksBench, OpeningSwitchThenSourceGivesTheTrafficAndShowsBothLinksOpen)
{
    struct Case {
        const char* sync; // nullptr: the key is absent
        // Whether the entry's text is expected at the source: "X" is present but must not be sent.
        bool sent;
    };
    const Case cases[] = {{nullptr, false}, {"X", false}, {":SYST:REM", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sync ? c.sync : "(absent)");
        // Removed first so that the absent case is truly absent and no value stays from an earlier
        // pass.
        platform::profile::DeleteKey("GENERAL", "SYNC_PROBLEM", "SOURCES.INI");
        if (c.sync)
            WriteSync(QString::fromLatin1(c.sync));
        // A new object per case, so that both links are opened from the start each time.
        Communications = std::make_shared<CCommunications>();
        simSource.Feed("VOLT:RANG 150\n", true); // the range must really change
        // Cleared after the feed, so that what is received from here on comes from the opening
        // alone.
        simSource.ClearReceived();
        simSwitch.ClearReceived();

        OpenSourceCommunications(QStringLiteral("AC SWITCH"));
        EXPECT_TRUE(CommunicationsOpen);
        EXPECT_EQ(MenuCaption(2), QStringLiteral("&Close AC Switch Communications"));
        EXPECT_GE(IndexOf(simSwitch.Received(), "*IDN?"), 0) << SourceLines(simSwitch).toStdString();
        // Opening the switch must not send anything to the source.
        EXPECT_TRUE(simSource.Received().isEmpty());

        // Written in lower case on purpose: the device name is matched whatever its case.
        OpenSourceCommunications(QStringLiteral("ac source"));
        const QList<QByteArray> lines = simSource.Received();
        const qsizetype identity = IndexOf(lines, "*IDN?");
        // Each search starts at the line found before it, so the positions also prove the order:
        // identify, mode, range, output query.
        const qsizetype mode = IndexOf(lines, ":MODE AC", identity);
        const qsizetype range = IndexOf(lines, "VOLT:RANG 300", mode);
        const qsizetype output = IndexOf(lines, ":OUTP?", range);
        EXPECT_GE(identity, 0);
        EXPECT_GT(mode, identity);
        EXPECT_GT(range, mode);
        EXPECT_GT(output, range) << SourceLines(simSource).toStdString();
        // Looks behind the second "*IDN?". If there is only one, the inner search gives -1, and -1
        // + 1 = 0 makes the outer search start at the first line.
        const qsizetype sync = IndexOf(lines, ":SYST:REM", IndexOf(lines, "*IDN?", identity + 1) + 1);
        if (c.sent) {
            EXPECT_GT(sync, identity);
            EXPECT_LT(sync, mode) << SourceLines(simSource).toStdString();
        } else {
            // The command may still turn up later; it just must not come before the mode is set.
            EXPECT_TRUE(sync < 0 || sync > mode) << SourceLines(simSource).toStdString();
            EXPECT_EQ(IndexOf(lines, "X"), -1);
        }
        // Reads the simulated source's own state: it was put at 150, so 300 shows that the command
        // took effect and was not merely sent.
        EXPECT_EQ(simSource.Range(), 300);
        EXPECT_EQ(simSource.Mode(), QStringLiteral("AC"));

        EXPECT_EQ(MenuCaption(1), QStringLiteral("&Close AC Source Communications"));
        EXPECT_EQ(MenuCaption(2), QStringLiteral("&Close AC Switch Communications"));
        EXPECT_EQ(CommsField(), QStringLiteral("Active"));
        EXPECT_EQ(CommsFieldColour(), 0x8000);
        for (const char* key : {"ACSWITCHCOMMS", "ACSOURCECOMMS"}) {
            // An open link shows picture 2228 with bevel 1; the tests of closed and dropped links
            // expect 2229 instead.
            EXPECT_EQ(Panel(key)->Picture(), 2228) << key;
            EXPECT_EQ(Panel(key)->Bevel(), 1) << key;
        }
        EXPECT_EQ(Panel("ACSWITCHCOMMS")->Text(), QStringLiteral("AC Switch"));
        EXPECT_EQ(Panel("ACSOURCECOMMS")->Text(), QStringLiteral("AC Source"));
        EXPECT_TRUE(CommunicationsOpen);
        EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
        EXPECT_TRUE(EutOffShown());
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(LinksBench, TheEutDisplayShowsTheSourceOutputAfterOpening)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // The starting point has to be Off, or the On below would prove nothing.
    ASSERT_EQ(EutLabel(), QStringLiteral("Off"));
    // Switching the output raises the output event, which asks the source.
    const auto source = Communications->mACSource();
    Call(source, "ON_", {1, 1});
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    EXPECT_TRUE(EutOnShown());
    Call(source, "Off", {1, 1});
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_TRUE(EutOffShown());
}

// Three calls on a dead link may produce only one message, and only the source's part of the
// window may change.
TEST_F(LinksBench, ADroppedLinkShowsTheDriversMessageOnceAndFlipsTheDisplay)
{
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    ASSERT_TRUE(CommunicationsOpen);
    ASSERT_TRUE(Shown().isEmpty());

    simSource.SetLinkDropped(true);
    // One answer for the one box expected, although three calls follow.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    RefreshEUTPowerState();
    RefreshEUTPowerState();
    SetSourceDefaultMode();
    EXPECT_EQ(Shown().size(), 1);

    // The switch is still open here, so one lost link is enough to clear this flag.
    EXPECT_FALSE(CommunicationsOpen);
    EXPECT_EQ(MenuCaption(1), QStringLiteral("&Open AC Source Communications"));
    EXPECT_EQ(MenuCaption(2), QStringLiteral("&Close AC Switch Communications"));
    EXPECT_EQ(CommsField(), QStringLiteral("Inactive"));
    EXPECT_EQ(CommsFieldColour(), 0xFF);
    EXPECT_EQ(Panel("ACSOURCECOMMS")->Picture(), 2229);
    EXPECT_EQ(Panel("ACSOURCECOMMS")->Bevel(), 2);
    // The switch's panel must keep its open look.
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Picture(), 2228);
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Bevel(), 1);
}

// Both links on serial lines: the line settings go to the drivers and the
// opening's traffic reaches the instruments over pseudo-terminals.
TEST_F(LinksBench, OpeningOnSerialLinesGivesTheSameTrafficAndShowsTheLinksOpen)
{
    testsupport::FastClock fast(20, testsupport::FastClock::Replies::RealTime);
    testsupport::ScopedClock useFast(fast);
    sim::SimACSwitch serialSwitch;
    sim::SimACSource serialSource;
    serialSource.Feed("VOLT:RANG 150\n", true);
    serialSource.ClearReceived();
    // Declared after the simulators they are built on, so that they are destroyed before them.
    sim::PtyLink switchLine(serialSwitch);
    sim::PtyLink sourceLine(serialSource);
    // Nothing below can work without the pseudo-terminal, so the test stops here and gives the
    // link's error text.
    ASSERT_TRUE(switchLine.IsOpen()) << switchLine.ErrorText().toStdString();
    ASSERT_TRUE(sourceLine.IsOpen()) << sourceLine.ErrorText().toStdString();
    // The port number ties the parts together: setting 7 gives the resource ASRL7::INSTR, and COM7
    // in this file leads to the pseudo-terminal's path.
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM7", switchLine.SlavePath(), "SERIAL.INI"));
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM8", sourceLine.SlavePath(), "SERIAL.INI"));
    linkstest::SetSetting("ACSWITCH_INTERFACE_TYPE", "RS232");
    linkstest::SetSetting("ACSWITCH_PORT", "7");
    // Lower case here and upper case above: both must select the serial line.
    linkstest::SetSetting("ACSOURCE_INTERFACE_TYPE", "rs232");
    linkstest::SetSetting("ACSOURCE_PORT", "8");

    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Get(Communications->mAcSwitch(), "VISAInstrumentName").toString(), QStringLiteral("ASRL7::INSTR"));
    EXPECT_EQ(Get(Communications->mACSource(), "VISAInstrumentName").toString(), QStringLiteral("ASRL8::INSTR"));
    EXPECT_EQ(Get(Communications->mACSource(), "Baudrate").toString(), QStringLiteral("9600"));
    EXPECT_GE(IndexOf(serialSwitch.Received(), "*IDN?"), 0) << SourceLines(serialSwitch).toStdString();
    // The last lines need no reply: give the line's own thread time to pass them on.
    QList<QByteArray> lines;
    // Each check fetches the received lines anew, so the loop ends as soon as the output query is
    // there. It gives up after 300 waits of 10 ms, about 3 seconds, and the checks below then fail
    // on what did arrive.
    for (int wait = 0; wait < 300 && IndexOf(lines = serialSource.Received(), ":OUTP?") < 0; ++wait)
        QThread::msleep(10);
    const qsizetype identity = IndexOf(lines, "*IDN?");
    const qsizetype mode = IndexOf(lines, ":MODE AC", identity);
    const qsizetype range = IndexOf(lines, "VOLT:RANG 300", mode);
    EXPECT_GE(identity, 0);
    EXPECT_GT(mode, identity);
    EXPECT_GT(range, mode);
    EXPECT_GT(IndexOf(lines, ":OUTP?", range), range) << SourceLines(serialSource).toStdString();
    EXPECT_EQ(MenuCaption(1), QStringLiteral("&Close AC Source Communications"));
    EXPECT_EQ(MenuCaption(2), QStringLiteral("&Close AC Switch Communications"));
    EXPECT_EQ(CommsField(), QStringLiteral("Active"));
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Picture(), 2228);
    EXPECT_EQ(Panel("ACSOURCECOMMS")->Picture(), 2228);
    EXPECT_TRUE(CommunicationsOpen);
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
}

// A serial link opens without the instrument: the identify call waits in
// vain, the driver shows its message once and reports the link lost.
TEST_F(LinksBench, ASilentSourceOnASerialLineShowsOneMessageTheLinkLostAndOff)
{
    testsupport::FastClock fast(20);
    testsupport::ScopedClock useFast(fast);
    sim::SimACSource serialSource;
    serialSource.Feed("VOLT:RANG 150\n", true);
    serialSource.ClearReceived();
    // The port still opens, but no reply comes back.
    serialSource.SetSilent(true);
    sim::PtyLink link(serialSource);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", link.SlavePath(), "SERIAL.INI"));
    linkstest::SetSetting("ACSOURCE_INTERFACE_TYPE", "RS232");
    linkstest::SetSetting("ACSOURCE_PORT", "9");
    // Starts at On, so that the Off checked below must come from the failed opening.
    ShowEUTPowerState(1);

    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("AC Source Communications Error")));
    // Shows that the identify query did go out, so the message comes from the missing reply and
    // not from a port that would not open.
    EXPECT_GE(IndexOf(serialSource.Received(), "*IDN?"), 0);
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_TRUE(EutOffShown());
    EXPECT_EQ(MenuCaption(1), QStringLiteral("&Open AC Source Communications"));
    EXPECT_EQ(CommsField(), QStringLiteral("Inactive"));
    EXPECT_EQ(Panel("ACSOURCECOMMS")->Picture(), 2229);
    EXPECT_FALSE(CommunicationsOpen);
}

// The steps after the identify call run whatever the link did.
TEST_F(LinksBench, ASourceThatDoesNotAnswerStillGetsModeRangeAndTheOutputQuery)
{
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    // Reports the link as lost in the middle of the identify call, the moment at which the
    // remaining steps could have been skipped.
    fake->onName = [&] { emit fake->ReflectCommsState(2); };
    ShowEUTPowerState(1);
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // The exact list proves that the mode, the range and the output query still follow NAME, in
    // that order.
    EXPECT_EQ(fake->calls, (QStringList{"QuickInitialise(IEEE,1,true,false)", "NAME(1)", "Mode(AC)",
                                        "SetVRange(300)", "IsOutputOn()"}));
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
    EXPECT_EQ(CommsField(), QStringLiteral("Inactive"));
}

TEST_F(LinksBench, ClosingALinkShowsItClosedAndOtherTextsDoNothing)
{
    OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // Only the source is closed; the switch stays open for the checks on unknown names below.
    CloseSourceCommunications(QStringLiteral("AC SOURCE"));
    EXPECT_EQ(MenuCaption(1), QStringLiteral("&Open AC Source Communications"));
    EXPECT_EQ(Panel("ACSOURCECOMMS")->Picture(), 2229);
    EXPECT_FALSE(CommunicationsOpen);
    // Closing must also take the source out of remote control.
    EXPECT_FALSE(simSource.Remote());

    // Kept to show that the two calls with unknown names send nothing to the switch.
    const QString before = SourceLines(simSwitch);
    CloseSourceCommunications(QStringLiteral("ACSWITCH")); // no blank: neither device
    OpenSourceCommunications(QStringLiteral("GENERATOR"));
    EXPECT_EQ(SourceLines(simSwitch), before);
    EXPECT_EQ(MenuCaption(2), QStringLiteral("&Close AC Switch Communications"));

    CloseSourceCommunications(QStringLiteral("ac switch"));
    EXPECT_EQ(MenuCaption(2), QStringLiteral("&Open AC Switch Communications"));
    EXPECT_EQ(Panel("ACSWITCHCOMMS")->Picture(), 2229);
}

// Checks which settings reach QuickInitialise. The second argument is the address for IEEE and the
// port for RS232: source address 12 and port 4 give "IEEE,12" and "RS232,4".
TEST_F(LinksBench, OpeningPassesTheSettingsToTheDriver)
{
    auto fake = std::make_shared<FakeDriver>();
    // One fake serves both devices, so the recorded calls of a row belong to whichever device it
    // opens.
    Communications->setmAcSwitch(fake);
    Communications->setmACSource(fake);
    struct Case {
        const char* device;
        // Only "RS232", in either case, selects the serial line; the row with "RS-232" expects
        // IEEE.
        const char* type;
        // Ends up as the last argument of QuickInitialise: "1" and "10" give true, "0" and "2"
        // give false.
        const char* log;
        QStringList calls;
        const char* resource;
    };
    linkstest::SetSetting("ACSOURCE_BAUDRATE", "19200");
    linkstest::SetSetting("ACSOURCE_STOPBITS", "15");
    linkstest::SetSetting("ACSOURCE_DATABITS", "7");
    linkstest::SetSetting("ACSOURCE_PARITY", "2");
    linkstest::SetSetting("ACSOURCE_PORT", "4");
    linkstest::SetSetting("ACSOURCE_ADDRESS", "12");
    const Case cases[] = {
        {"AC SWITCH", "IEEE", "0", {"QuickInitialise(IEEE,3,true,false)", "NAME(1)"}, ""},
        {"AC SWITCH", "rs232", "1", {"QuickInitialise(RS232,2,true,true)", "NAME(1)"}, "ASRL2::INSTR"},
        {"AC SOURCE", "RS-232", "10",
         {"QuickInitialise(IEEE,12,true,true)", "NAME(1)", "Mode(AC)", "SetVRange(300)", "IsOutputOn()"}, ""},
        {"AC SOURCE", "RS232", "2",
         {"QuickInitialise(RS232,4,true,false)", "NAME(1)", "Mode(AC)", "SetVRange(300)", "IsOutputOn()"},
         "ASRL4::INSTR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.type + " log " + c.log);
        fake->calls.clear();
        // Only serial openings set a name. Without this, "ASRL2::INSTR" from the second row would
        // still be there in the third, which expects none.
        fake->VISAInstrumentName_.clear();
        linkstest::SetSetting("TXRXLOG", c.log);
        linkstest::SetSetting("ACSWITCH_INTERFACE_TYPE", c.type);
        linkstest::SetSetting("ACSOURCE_INTERFACE_TYPE", c.type);
        OpenSourceCommunications(QString::fromLatin1(c.device));
        EXPECT_EQ(fake->calls, c.calls);
        EXPECT_EQ(fake->VISAInstrumentName_, QString::fromLatin1(c.resource));
    }
    // The serial parameters go to the driver as their texts.
    EXPECT_EQ(fake->Baudrate_, QStringLiteral("19200"));
    EXPECT_EQ(fake->StopBits_, QStringLiteral("15"));
    EXPECT_EQ(fake->DataBits_, QStringLiteral("7"));
    EXPECT_EQ(fake->Parity_, QStringLiteral("2"));
}

// A serial device gets its name from the port and any other type from the address, with blanks
// removed: port " 4" gives ASRL4::INSTR and address " 3 " gives GPIB0::3::INSTR.
TEST_F(LinksBench, ResourceNamesComeFromTheDevicesSettings)
{
    struct Case {
        const char* device;
        const char* type;
        const char* port;
        const char* address;
        const char* name;
    };
    const Case cases[] = {
        {"ACSOURCE", "RS232", " 4", "12", "ASRL4::INSTR"},
        {"ACSOURCE", "IEEE", " 4", "12", "GPIB0::12::INSTR"},
        {"ACSOURCE", "rs232", "1", "3", "ASRL1::INSTR"},
        {"ACSOURCE", "RS-232", "1", "3", "GPIB0::3::INSTR"},
        {"acswitch", "RS232", "2", "3", "ASRL2::INSTR"},
        {"ACSWITCH", "IEEE", "2", " 3 ", "GPIB0::3::INSTR"},
        {"AC SWITCH", "IEEE", "2", "7", "GPIB0::7::INSTR"}, // no "ACSWITCH": the source's settings
    };
    linkstest::SetSetting("ACSOURCE_PORT", " 4");
    linkstest::SetSetting("ACSOURCE_ADDRESS", "12");
    linkstest::SetSetting("ACSOURCE_INTERFACE_TYPE", "IEEE");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.type);
        // Picks the group of settings the function is expected to read, so that the row's values
        // are written there. "AC SWITCH" with a blank does not contain "ACSWITCH", so its address
        // 7 goes to the source's settings.
        const QString prefix = QString::fromLatin1(c.device).toUpper().contains(QLatin1String("ACSWITCH"))
                                   ? QStringLiteral("ACSWITCH")
                                   : QStringLiteral("ACSOURCE");
        linkstest::SetSetting(prefix + QStringLiteral("_INTERFACE_TYPE"), c.type);
        linkstest::SetSetting(prefix + QStringLiteral("_PORT"), c.port);
        linkstest::SetSetting(prefix + QStringLiteral("_ADDRESS"), c.address);
        EXPECT_EQ(BuildVisaResourceName(QString::fromLatin1(c.device)), QString::fromLatin1(c.name));
    }
}

TEST_F(LinksBench, TheEutDisplayTakesOnlyZeroAndOne)
{
    ShowEUTPowerState(1);
    EXPECT_TRUE(EutOnShown());
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    // Values other than 0 and 1 must leave the display as it is, here On.
    ShowEUTPowerState(2);
    ShowEUTPowerState(-1);
    EXPECT_TRUE(EutOnShown());
    EXPECT_EQ(EutLabel(), QStringLiteral("On"));
    // Shows that the ignored values did not block a later valid one.
    ShowEUTPowerState(0);
    EXPECT_TRUE(EutOffShown());
    EXPECT_EQ(EutLabel(), QStringLiteral("Off"));
}
