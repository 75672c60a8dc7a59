/*
 * Checks how the main program reacts to the events of the source and switch drivers: link state,
 * output state and requests to stop the test. An event counts only if it comes from a driver that
 * the global Communications holds at that time, so each test installs or opens its driver first.
 * The effects are read from the window Pulse1, the global CommunicationsOpen, the current test and
 * the run phase. The last tests replace Communications from inside a running driver call, to fix
 * who owns the driver until the call returns.
 */
#include "tests/links/FakeDriver.h"
#include "tests/links/LinksBench.h"

#include "vantor/links/InstrumentLinks.h"
#include "tests/support/RunPhases.h"

namespace {

// Everything the link-state events may change, as one comparable text.
QString LinkDisplay()
{
    // The order matters for reading the expected texts below: menu text of the source, then of the
    // switch, the shared field with its colour, picture and bevel of the switch panel, the same
    // for the source panel, and last the open flag.
    return QStringList{Pulse1->mnuCCommopenclose.value(1)->text(),
                       Pulse1->mnuCCommopenclose.value(2)->text(),
                       Pulse1->PanSetupComm->text(),
                       QString::number(ui::ForeColor(Pulse1->PanSetupComm)),
                       QString::number(Pulse1->Panel(QStringLiteral("ACSWITCHCOMMS"))->Picture()),
                       QString::number(Pulse1->Panel(QStringLiteral("ACSWITCHCOMMS"))->Bevel()),
                       QString::number(Pulse1->Panel(QStringLiteral("ACSOURCECOMMS"))->Picture()),
                       QString::number(Pulse1->Panel(QStringLiteral("ACSOURCECOMMS"))->Bevel()),
                       CommunicationsOpen ? QStringLiteral("open") : QStringLiteral("closed")}
        .join(QLatin1Char('|'));
}

// Counts by prefix after trimming blanks and line ends, so "INST:NSEL" matches whatever phase
// number follows it.
qsizetype Count(const QList<QByteArray>& lines, const char* start)
{
    qsizetype n = 0;
    for (const QByteArray& line : lines)
        n += line.trimmed().startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

// Menu text and panel belong to one device each, but the shared field and the open flag follow
// whichever report came last.
TEST_F(LinksBench, TheLastLinkReportOfEitherDeviceDecidesTheSharedField)
{
    const auto acSwitch = Communications->mAcSwitch();
    const auto source = Communications->mACSource();
    Raise(acSwitch, "ReflectCommsState", Q_ARG(int, 1));
    Raise(source, "ReflectCommsState", Q_ARG(int, 2));
    // The switch reported 1, open, and then the source reported 2, closed. The switch therefore
    // keeps picture 2228 and bevel 1, the source gets 2229 and 2, and the shared field says
    // Inactive although one link is still open.
    EXPECT_EQ(LinkDisplay(), QStringLiteral("&Open AC Source Communications|&Close AC Switch Communications|"
                                            "Inactive|255|2228|1|2229|2|closed"));
    Raise(source, "ReflectCommsState", Q_ARG(int, 1));
    EXPECT_EQ(LinkDisplay(), QStringLiteral("&Close AC Source Communications|&Close AC Switch Communications|"
                                            "Active|32768|2228|1|2228|1|open"));

    // Other values change nothing.
    const QString before = LinkDisplay();
    // Only 1 and 2 are link states. The values on either side of them must leave the whole display
    // as it was.
    for (int state : {0, 3, -1}) {
        Raise(source, "ReflectCommsState", Q_ARG(int, state));
        Raise(acSwitch, "ReflectCommsState", Q_ARG(int, state));
        EXPECT_EQ(LinkDisplay(), before) << state;
    }
}

TEST_F(LinksBench, ASwitchLinkLossSetsTheSwitchTimeoutTo500ms)
{
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmAcSwitch(fake);
    // An opened link needs no call back to the driver; only the loss that follows sets the
    // timeout.
    emit fake->ReflectCommsState(1);
    EXPECT_TRUE(fake->calls.isEmpty());
    emit fake->ReflectCommsState(2);
    EXPECT_EQ(fake->calls, QStringList{"ACSetTimeout(500)"});
    EXPECT_EQ(Pulse1->mnuCCommopenclose.value(2)->text(), QStringLiteral("&Open AC Switch Communications"));

    // The source's loss does not touch the switch.
    fake->calls.clear();
    Raise(Communications->mACSource(), "ReflectCommsState", Q_ARG(int, 2));
    EXPECT_TRUE(fake->calls.isEmpty());
}

// Installing a driver has to disconnect the one before it. Otherwise a dropped driver could still
// change the link state shown for its successor.
TEST_F(LinksBench, AReplacedDriverNoLongerReachesTheWindow)
{
    auto first = std::make_shared<FakeDriver>();
    auto second = std::make_shared<FakeDriver>();
    Communications->setmACSource(first);
    Communications->setmACSource(second);
    emit first->ReflectCommsState(1);
    EXPECT_FALSE(CommunicationsOpen);
    emit second->ReflectCommsState(1);
    EXPECT_TRUE(CommunicationsOpen);

    // A driver kept by a caller after its Communications was dropped.
    Communications.reset();
    // The driver is still alive through this test's own pointer, so the emit is valid. The flag
    // must stay true, because nobody is listening any more.
    emit second->ReflectCommsState(2);
    EXPECT_TRUE(CommunicationsOpen);
}

// Takes the long way round: the simulated source reports an error on a voltage command, the driver
// turns it into a stop request, and the program aborts the test.
TEST_F(LinksBench, ACurrentLimitFaultEndsTheRunningTest)
{
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->SetStatus(QStringLiteral("PASS"));
    MarkRunUnderWay();
    simSource.InjectErrorOn(":VOLT", 2, QStringLiteral("Current limit fault"));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the driver's own message
    Call(Communications->mACSource(), "Voltage", {1, 1, QStringLiteral("230")});
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
    // The wording differs in case from the injected "Current limit fault", so the expected comment
    // is a fixed text and not the instrument's own.
    EXPECT_EQ(CurrentTest->COMMENTS(), QStringLiteral("AC Source Error No 2. Current Limit fault"));
}

TEST_F(LinksBench, AnyOtherStopCommentIsStoredAsReceived)
{
    CurrentTest = std::make_shared<CTestInfo>();
    for (const char* driver : {"source", "switch"}) {
        SCOPED_TRACE(driver);
        // Run and status are set afresh for each driver, because the pass before left the run
        // stopped and the test aborted.
        MarkRunUnderWay();
        CurrentTest->SetStatus(QStringLiteral("PASS"));
        const auto object = QLatin1String(driver) == QLatin1String("source") ? Communications->mACSource()
                                                                              : Communications->mAcSwitch();
        Raise(object, "StopTheTest", Q_ARG(QString, QStringLiteral("Over temperature, mixed Case")));
        EXPECT_TRUE(RunMarkedStopped());
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
        EXPECT_EQ(CurrentTest->COMMENTS(), QStringLiteral("Over temperature, mixed Case"));
    }
    // The switch stops the test whatever the comment says.
    MarkRunUnderWay();
    // From the source this comment can be answered by selecting a phase instead of stopping. That
    // exception does not extend to the switch.
    Raise(Communications->mAcSwitch(), "StopTheTest", Q_ARG(QString, QStringLiteral("Undefined header")));
    EXPECT_TRUE(RunMarkedStopped());
}

// An undefined header error from a three-phase source does not end the run. During Power Magnetics
// the program answers it by selecting phase 1; during another type it does nothing at all.
TEST_F(LinksBench, UndefinedHeaderDuringPowerMagneticsOnAThreePhaseSourceSelectsPhaseOne)
{
    // The model is set before opening, since the driver learns its source type from the
    // instrument. The ASSERT below makes sure that it did.
    simSource.SetModel(sim::SimACSource::ThreePhaseKyvulvi());
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    ASSERT_TRUE(Get(Communications->mACSource(), "SourceType").toString().toUpper().contains("THREE"));
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->SetStatus(QStringLiteral("PASS"));
    linkstest::AddTypeEntry(QStringLiteral("AC Voltage Dips"), 1);
    linkstest::AddTypeEntry(QStringLiteral("Power Magnetics"), 2);

    struct Case {
        const char* type;
        const char* comment;
        int selections;
    };
    // The second row repeats the first with other letter case, so the comment must be matched
    // without regard to case. The third changes only the test type.
    const Case cases[] = {
        {"Power Magnetics", "AC Source Error No -113. Undefined Header Error", 1},
        {"Power Magnetics", "ac source error no -113. UNDEFINED header error", 1},
        {"AC Voltage Dips", "AC Source Error No -113. Undefined Header Error", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.comment);
        linkstest::ShowTypeEntry(QString::fromLatin1(c.type));
        // Lines from the opening or from the previous case must not be counted.
        simSource.ClearReceived();
        MarkRunUnderWay();
        Raise(Communications->mACSource(), "StopTheTest", Q_ARG(QString, QString::fromLatin1(c.comment)));
        EXPECT_EQ(Count(simSource.Received(), "INST:NSEL"), c.selections) << SourceLines(simSource).toStdString();
        if (!c.selections) {
            EXPECT_TRUE(simSource.Received().isEmpty()) << SourceLines(simSource).toStdString();
        }
        // In all three cases the run goes on and the test keeps its status and empty comments,
        // even where no phase is selected.
        EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("PASS"));
        EXPECT_TRUE(CurrentTest->COMMENTS().isEmpty());
    }
    EXPECT_EQ(simSource.SelectedPhase(), 1);
}

// The phase selection itself sends commands, and a failing one raises another stop request from
// inside the handler. That nested request must not start a second selection.
TEST_F(LinksBench, ASourceRejectingThePhaseSelectionTooDoesNotRecurse)
{
    simSource.SetModel(sim::SimACSource::ThreePhaseKyvulvi());
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    linkstest::AddTypeEntry(QStringLiteral("Power Magnetics"), 1);
    MarkRunUnderWay();
    // INST:COUP is part of the selection, so the error arises while the first request is still
    // being handled.
    simSource.InjectErrorOn("INST:COUP", -113, QStringLiteral("Undefined header"));
    simSource.ClearReceived();
    Raise(Communications->mACSource(), "StopTheTest",
          Q_ARG(QString, QStringLiteral("AC Source Error No -113. Undefined Header Error")));
    // One INST:COUP NONE and one INST:NSEL mean that the selection ran once and was carried
    // through despite the error.
    EXPECT_EQ(Count(simSource.Received(), "INST:COUP NONE"), 1) << SourceLines(simSource).toStdString();
    EXPECT_EQ(Count(simSource.Received(), "INST:NSEL"), 1) << SourceLines(simSource).toStdString();
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);

    // Once the selection is over, a new request is served again.
    simSource.ClearReceived();
    // The block on nested requests has to be lifted at the end, or phase selection would work only
    // once.
    Raise(Communications->mACSource(), "StopTheTest",
          Q_ARG(QString, QStringLiteral("AC Source Error No -113. Undefined Header Error")));
    EXPECT_EQ(Count(simSource.Received(), "INST:NSEL"), 1);
}

// A single-phase source has no phase to select, so even during Power Magnetics the driver gets no
// call. The run is not stopped either.
TEST_F(LinksBench, UndefinedHeaderOnASinglePhaseSourceChangesNothing)
{
    auto fake = std::make_shared<FakeDriver>();
    fake->SourceType_ = QStringLiteral("SINGLE");
    Communications->setmACSource(fake);
    linkstest::AddTypeEntry(QStringLiteral("Power Magnetics"), 1);
    MarkRunUnderWay();
    emit fake->StopTheTest(QStringLiteral("Undefined header"));
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
}

TEST_F(LinksBench, TheOutputEventRefreshesTheEutDisplayFromTheSource)
{
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    // The output state and the event value are opposites in both halves, so the display can be
    // right only if the program calls IsOutputOn.
    fake->outputState = 1;
    emit fake->ReflectOutputState(0); // the event's value is not used: the source is asked
    EXPECT_EQ(fake->calls, QStringList{"IsOutputOn()"});
    EXPECT_EQ(Pulse1->lblEUTStatus->text(), QStringLiteral("On"));
    fake->outputState = 0;
    emit fake->ReflectOutputState(1);
    EXPECT_EQ(Pulse1->lblEUTStatus->text(), QStringLiteral("Off"));
}

// A configuration run from inside a driver call replaces Communications and
// drops its drivers; the call under way goes on with the driver it started
// with, which lives until the call returns. The opening's later steps read
// Communications afresh and reach the new source.
TEST_F(LinksBench, AReconfigurationInsideADriverCallKeepsThatDriverAlive)
{
    // Declared outside the block because the destruction hook writes to them when the first source
    // goes, which is after the block has ended.
    QStringList seen;
    bool destroyed = false;
    auto next = std::make_shared<FakeDriver>();
    {
        auto fake = std::make_shared<FakeDriver>();
        // The hooks capture a plain pointer. A shared pointer stored inside the object it owns
        // would keep that object alive for good, and the destruction checked here would never
        // come.
        fake->onDestroyed = [&, raw = fake.get()] {
            destroyed = true;
            seen = raw->calls;
        };
        fake->onName = [&, raw = fake.get()] {
            Communications = std::make_shared<CCommunications>(); // the nested configuration
            Communications->setmACSource(next);
            // Communications has just let go of its driver, so the driver survives only if the
            // running call holds a reference of its own.
            EXPECT_FALSE(destroyed);
            emit raw->ReflectCommsState(1); // the dropped driver's event reaches nobody
        };
        Communications->setmACSource(fake);
    } // from here on only Communications holds the first source
    // Cleared so that the event the dropped driver emits would show if it still reached anyone.
    CommunicationsOpen = false;
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    EXPECT_TRUE(destroyed);
    // The first source gets the initialisation and NAME, in which it is replaced. Mode, SetVRange
    // and IsOutputOn then go to the new source.
    EXPECT_EQ(seen, (QStringList{"QuickInitialise(IEEE,1,true,false)", "NAME(1)"}));
    EXPECT_EQ(next->calls, (QStringList{"Mode(AC)", "SetVRange(300)", "IsOutputOn()"}));
    EXPECT_FALSE(CommunicationsOpen);
}

// Here the replacement happens one level deeper, inside the handler of the driver's own event,
// which must finish without relying on the Communications it started from.
TEST_F(LinksBench, AReconfigurationDuringThePhaseSelectionEndsTheHandlerSafely)
{
    linkstest::AddTypeEntry(QStringLiteral("Power Magnetics"), 1);
    auto fake = std::make_shared<FakeDriver>();
    fake->SourceType_ = QStringLiteral("THREE");
    // Destroys the Communications whose handler is making this very call. The driver itself lives
    // on through the local pointer.
    fake->onSelectPhase = [] { Communications = std::make_shared<CCommunications>(); };
    Communications->setmACSource(fake);
    MarkRunUnderWay();
    emit fake->StopTheTest(QStringLiteral("Undefined header"));
    EXPECT_EQ(fake->calls, QStringList{"SelectPhase(1)"});
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
    // The new Communications serves the next request.
    auto next = std::make_shared<FakeDriver>();
    next->SourceType_ = QStringLiteral("THREE");
    Communications->setmACSource(next);
    // The first handler was cut off from its Communications in mid-selection, and no block on
    // nested requests may carry over to the new one.
    emit next->StopTheTest(QStringLiteral("Undefined header"));
    EXPECT_EQ(next->calls, QStringList{"SelectPhase(1)"});
}
