/*
 * Drives the AC switch driver against a simulated switch, over a GPIB bench or over a
 * pseudo-terminal that takes the place of a COM port. Both ends are checked: the driver's signals,
 * message boxes and return values, and the lines the switch received. A test changes the simulator
 * first (silent, link dropped, messages lost, another identity) and then makes the driver call
 * whose reaction it compares. The serial fixture has to write its port entries before a driver
 * opens a port. The last two tests create the driver by ProgID and run the same dip over both
 * transports, with the same final checks.
 */
#include "AcSourceTestSupport.h"

#include "platform/automation/Automation.h"
#include "platform/gpib/Ni488.h"
#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "platform/serial/ServedWaits.h"
#include "tests/support/FastClock.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/OwedLines.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>

namespace {

// The third field of an expected line: progress and success are compared with 0, failure with 255.
constexpr int kBlack = 0;
constexpr int kRed = 255;

QList<Line> GpibOpening(int address)
{
    // This blank and the one that ends each text give two in a row, so address 5 is expected as
    // "Address  5". The texts are compared exactly, so a change in spacing fails the tests.
    const QString port = QStringLiteral(" ") + QString::number(address);
    return {{0, "Setting up the Comms for IEEE : Address " + port, kBlack},
            {1, "GPIB Card initialisation sucessful", kBlack},
            {2, "Attempting to talk to the AC Switch at Address " + port, kBlack}};
}

QList<Line> SerialOpening(int port)
{
    const QString digit = QStringLiteral(" ") + QString::number(port);
    return {{0, "Setting up the Comm Port " + digit, kBlack},
            {1, "Comm port initialisation sucessful", kBlack},
            {2, "Attempting to talk to the AC Switch on Commport " + digit, kBlack}};
}

} // namespace

// ------------------------------------------------------------------ link state on GPIB

TEST_F(GpibBench, ALostGpibLinkIsReportedOnceAndLaterCommandsFailSilently)
{
    ACSwitch driver;
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    OpenSwitch(driver, false);
    EXPECT_EQ(States(states), QList<int>{1});

    // Three calls now run on the dropped link. The first to fail adds the 2 and the others add
    // nothing, so the spy holds {1, 2} and not one entry per failed call.
    simSwitch.SetLinkDropped(true);
    driver.SetMode(1, "NORMAL");
    driver.SetOperation(1, "DIP");
    driver.IsSwitchComplete(1);
    EXPECT_EQ(States(states), (QList<int>{1, 2}));
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_NE(driver.VisaErrorCode(), 0);
    EXPECT_TRUE(Shown().isEmpty()); // plain switch commands show no GPIB box

    // Opening again reports the new result whatever the old one was.
    simSwitch.SetLinkDropped(false);
    driver.Initialise();
    // Comparing just the last state leaves open how many reports the reopening makes.
    EXPECT_EQ(States(states).last(), 1);
    EXPECT_TRUE(driver.InstrumentFound());
}

TEST_F(GpibBench, OpeningAnEmptyGpibAddressShowsTheGpibErrorAndReportsTheLoss)
{
    ACSwitch driver;
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    // The answer is queued before the call because the box comes up, and has to be answered, while
    // QuickInitialise is still running.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("9"), false, false);
    EXPECT_EQ(States(states), QList<int>{2});
    EXPECT_FALSE(driver.InstrumentFound());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("GPIB Error"));
    // A driver whose opening failed returns an invalid QVariant here, which a caller can tell from
    // an empty identity.
    EXPECT_FALSE(driver.NAME(1).isValid());
}

TEST_F(GpibBench, CloseCommsReportsTheClosedLinkEachTime)
{
    ACSwitch driver;
    OpenSwitch(driver, false);
    // Created after the opening, so the opening's 1 is not recorded and the two 2s below come from
    // the two closes. The second close finds the link already closed and still reports.
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    driver.CloseComms();
    driver.CloseComms();
    EXPECT_EQ(States(states), (QList<int>{2, 2}));
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_TRUE(SwitchTraffic().isEmpty());
}

TEST_F(GpibBench, ReleasingADriverSendsNothingAndTakesItsOwnDeviceOffline)
{
    // Kept outside the inner block so that the descriptor can still be looked up once the driver
    // is destroyed.
    int handle = 0;
    {
        ACSwitch driver;
        OpenSwitch(driver, true);
        handle = driver.LinkIndex().toInt();
        ASSERT_TRUE(gpib::DescriptorOpen(handle));
        // Marking as the last step before the block ends means that traffic found afterwards can
        // come only from the driver's destructor.
        MarkSwitchTraffic();
    }
    EXPECT_TRUE(SwitchTraffic().isEmpty());
    EXPECT_FALSE(gpib::DescriptorOpen(handle));
}

// ------------------------------------------------------------------ communications test on GPIB

TEST_F(GpibBench, GpibCommunicationsTestLines)
{
    struct Case {
        // The fields of a case are its trace label, a change to the simulator that runs after the
        // defaults are restored, the address to open and the exact lines to expect.
        const char* what;
        std::function<void()> arrange;
        int address;
        QList<Line> lines;
    };
    QList<Line> pass = GpibOpening(5);
    pass << Line{3, "AC Switch was Found", kBlack} << Line{4, "Communications Test has Passed", kBlack};
    QList<Line> silent = GpibOpening(5);
    // The blank at the end belongs to the expected text. A silent switch ends the report with this
    // line, while a wrong identity gives two lines, the second being the verdict.
    silent << Line{3, "Unable to detect any instrument ", kRed};
    QList<Line> wrong = GpibOpening(5);
    wrong << Line{3, "AC Switch was not found", kRed} << Line{4, "Communications Test has Failed", kRed};
    // The second case passes with a maker that differs from the default one, and the fourth fails
    // although its maker is the default one: the maker's name does not decide the result.
    const QList<Case> cases = {
        {"pass", [] {}, 5, pass},
        {"other maker's word", [&] { simSwitch.SetIdentity("X,KYVNUBO 2,1,2,3"); }, 5, pass},
        {"no reply", [&] { simSwitch.SetSilent(true); }, 5, silent},
        {"wrong instrument", [&] { simSwitch.SetIdentity("Harlund,AC SOURCE 9,1,2"); }, 5, wrong},
        {"failing open", [] {}, 9,
         {{0, "Setting up the Comms for IEEE : Address  9", kBlack},
          {1, "Unable to Initialize the GPIB Card", kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one simulated switch, so silence and identity are put back before each
        // arrange. Without this the "no reply" case would leave the switch silent for "wrong
        // instrument".
        simSwitch.SetSilent(false);
        simSwitch.SetIdentity("Harlund,AC Switch 3,SN1,HW2,FW3");
        c.arrange();
        ACSwitch driver;
        QSignalSpy lines(&driver, &DriverFrame::ReflectCommsTest);
        QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
        driver.TestCommunications(QStringLiteral("GPIB0::%1::INSTR").arg(c.address), "9600", "8", "10", "0",
                                  QStringLiteral("IEEE"));
        EXPECT_EQ(Lines(lines), c.lines);
        // The communications test reports through ReflectCommsTest alone: no link state is
        // signalled, even where the open fails.
        EXPECT_TRUE(states.isEmpty());
        // Expected in the failing cases too, so the outcome of the communications test has to be
        // read from its lines and not from this flag.
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// ------------------------------------------------------------------ serial link over a pseudo-terminal

class PtyBench : public ::testing::Test {
protected:
    // Has to agree with the "COM7" entry written in SetUp and with the literal "7" and "ASRL7"
    // that the tests pass to the driver.
    static constexpr int kPort = 7;

    void SetUp() override
    {
        // The responder is one object shared by the whole test program, so boxes and answers left
        // by an earlier test would be counted in this one.
        ui::TestResponder::Instance().Clear();
        link = std::make_unique<sim::PtyLink>(simSwitch);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        // The driver is given a port number, and this entry leads it to the pseudo-terminal. The
        // path comes from the link, so the link has to be open first.
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM7", link->SlavePath(), "SERIAL.INI"));
        // COM8 names a device that does not exist, which gives the "failing open" case a port that
        // cannot be opened.
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM8", "/nonexistent/ttyNone", "SERIAL.INI"));
    }
    void TearDown() override
    {
        // A queued answer that no box used up fails the test here, so a test that expects a box
        // also fails when the box stays away.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    // Declared before the link that is built on it, so it is destroyed after the link.
    sim::SimACSwitch simSwitch;
    std::unique_ptr<sim::PtyLink> link;
};

TEST_F(PtyBench, SerialCommunicationsTestPassesAndFails)
{
    struct Case {
        const char* what;
        QByteArray identity;
        int port;
        QList<Line> lines;
    };
    QList<Line> pass = SerialOpening(kPort);
    pass << Line{3, "AC Switch was Found", kBlack} << Line{4, "Comms Test has Passed", kBlack};
    QList<Line> wrong = SerialOpening(kPort);
    wrong << Line{3, "AC Switch was not found", kRed} << Line{4, "Comms Test has Failed", kRed};
    const QList<Case> cases = {
        {"pass", "Harlund,AC Switch 3,SN1,HW2,FW3", kPort, pass},
        {"wrong instrument", "Harlund,AC SOURCE 9,1,2", kPort, wrong},
        {"failing open", "", 8,
         {{0, "Setting up the Comm Port  8", kBlack}, {1, "Unable to Initialize the comm port", kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simSwitch.SetIdentity(c.identity);
        simSwitch.ClearReceived();
        ACSwitch driver;
        QSignalSpy lines(&driver, &DriverFrame::ReflectCommsTest);
        QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
        driver.TestCommunications(QStringLiteral("ASRL%1::INSTR").arg(c.port), "9600", "8", "10", "0",
                                  QStringLiteral("RS232"));
        EXPECT_EQ(Lines(lines), c.lines);
        EXPECT_TRUE(states.isEmpty());
        EXPECT_TRUE(Shown().isEmpty());
        if (c.port == kPort) { // the serial link drops the LF of CR LF
            // "*IDN?" and CR are exactly six bytes. Had the LF gone out as well, the last six
            // would be "IDN?", CR and LF, and the comparison would fail.
            EXPECT_EQ(simSwitch.RawInput().right(6), QByteArray("*IDN?\r"));
        }
    }
}

TEST_F(PtyBench, SerialCommunicationsTestWithoutReply)
{
    platform::ScopedVirtualClock clock; // the three read timeouts pass on virtual time
    simSwitch.SetSilent(true);
    ACSwitch driver;
    QSignalSpy lines(&driver, &DriverFrame::ReflectCommsTest);
    driver.TestCommunications(QStringLiteral("ASRL7::INSTR"), "9600", "8", "10", "0", QStringLiteral("RS232"));
    QList<Line> expected = SerialOpening(kPort);
    expected << Line{3, "Unable to detect any instrument ", kRed};
    EXPECT_EQ(Lines(lines), expected);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(PtyBench, ALostSerialLinkShowsOneMessageAndOneEvent)
{
    ACSwitch driver;
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), true, false);
    ASSERT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.NAME(1).toString().trimmed(), QStringLiteral("Harlund,AC Switch 3,SN1001,HW2,FW1.4"));

    // A short timeout only where no reply comes: a busy machine cannot make
    // a reply miss it.
    driver.ACSetTimeout(50);
    simSwitch.SetSilent(true);
    // One answer is queued for two failing calls. The second call has to stay quiet: one box in
    // Shown and one 2 in the states.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.IsSwitchComplete(1);
    driver.IsSwitchComplete(1);
    EXPECT_EQ(States(states), (QList<int>{1, 2}));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_FALSE(driver.InstrumentFound());
}

// The switch, hung for a moment, loses a command and the first send of the
// error query after it, and answers the error query's resend: the command
// may have been lost. A setting goes again and is checked again; a command
// that starts something is not sent twice: the driver keeps it as
// unconfirmed for its client.
TEST_F(PtyBench, ACommandWhoseErrorQueryWasAnsweredOnlyWhenSentAgainMayHaveBeenLost)
{
    // The hooks tie this clock to the simulator and the link: when the next reply is due, a
    // bounded wait until replies have been handed over, and the count of bytes given. They are set
    // before the clock is put in use.
    testsupport::SkipSilenceClock clock;
    clock.replyDue = [this] { return simSwitch.NextOutputAt(); };
    clock.settle = [this] { link->WaitForRepliesGiven(2000); };
    clock.given = [this] { return link->BytesGiven(); };
    // Declared after the clock it refers to, so it is destroyed first and the clock is no longer
    // in use when it goes away.
    testsupport::ScopedClock useClock(clock);
    ACSwitch driver;
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), true, false);
    ASSERT_TRUE(driver.InstrumentFound());
    driver.ACSetTimeout(1000);
    const struct {
        // Each case names the driver call, the lines that reach the switch after the loss, and the
        // text the driver keeps for its client, which is empty where the setting was sent again
        // and confirmed.
        const char* what;
        std::function<void()> call;
        QList<QByteArray> received; // by the switch, once back
        QString unconfirmed;
    } cases[] = {
        // The setting goes again once. The reply still due for the error
        // query's lost first send is that send's own: the switch answered
        // the resend, so the answer to the query after the setting's second
        // send accepts it, and the setting is not sent a third time.
        {"a setting", [&driver] { driver.SelectPhaseToEnable(1, QStringLiteral("ALL")); },
         {":SYST:ERR?", ":PHASE:ENABLE ALLPH", ":SYST:ERR?"}, QString()},
        // The trigger line with its type chooses how events start: a setting.
        {"the trigger type", [&driver] { driver.SetTrigger(1, QStringLiteral("SYNC")); },
         {":SYST:ERR?", ":TRIG SYNC", ":SYST:ERR?"}, QString()},
        {"a start", [&driver] { driver.Start(1, QStringLiteral("IMMEDIATE")); }, {":SYST:ERR?"},
         QStringLiteral("\":INIT\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        simSwitch.ClearReceived();
        // The count of 2 covers the command and the first send of its error query. Neither shows
        // up in Received, which is why each expected list begins with the query that was sent
        // again.
        simSwitch.LoseMessages(1, 2);
        c.call();
        EXPECT_EQ(simSwitch.Received(), c.received);
        EXPECT_EQ(driver.TakeUnconfirmedCommand(), c.unconfirmed);
        // Taking the command also clears it, so a second call returns an empty string and a client
        // cannot handle the same loss twice.
        EXPECT_EQ(driver.TakeUnconfirmedCommand(), QString());
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// The switch hung as a run's *OPC? went out, and lost it and the stop's
// :ABORT; it is back for the error query after the :ABORT, whose answer
// also ends the wait for the lost *OPC?'s reply. That
// answer does not confirm the :ABORT: it is owed, and goes out again once
// the switch answers a question, confirmed then. Back before the *OPC?
// instead, the switch confirms the :ABORT at once.
TEST_F(PtyBench, AStopLineWrittenWhileTheSwitchLostWhatItWasSentIsNotConfirmedByItsAnswerAfterItsReturn)
{
    testsupport::SkipSilenceClock clock;
    clock.replyDue = [this] { return simSwitch.NextOutputAt(); };
    clock.settle = [this] { link->WaitForRepliesGiven(2000); };
    clock.given = [this] { return link->BytesGiven(); };
    testsupport::ScopedClock useClock(clock);
    const struct {
        const char* what;
        int lost; // messages lost from the *OPC? on
        QString owed;
        // In the second case three error queries reach the switch before the :ABORT does. The last
        // two lines are the :ABORT sent again and the query whose answer confirms it.
        QList<QByteArray> received; // by the switch, from the *OPC? on
    } cases[] = {
        {"back before the *OPC?", 0, QString(), {"*OPC?", ":ABORT", ":SYST:ERR?"}},
        {"the *OPC? and the :ABORT lost", 2, QStringLiteral("StopTest(1)"),
         {":SYST:ERR?", ":SYST:ERR?", ":SYST:ERR?", ":ABORT", ":SYST:ERR?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ACSwitch driver;
        driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), true, false);
        ASSERT_TRUE(driver.InstrumentFound());
        driver.ACSetTimeout(1000);
        // Clearing and losing come after the opening, so the identity exchange is neither lost nor
        // counted and the lists start at the *OPC?.
        simSwitch.ClearReceived();
        if (c.lost > 0)
            simSwitch.LoseMessages(1, c.lost);
        {
            // The run's stop ends the *OPC?'s wait.
            bool stopped = false;
            // Its predicate reads the flag by reference, so it is declared after the flag. The
            // block ends before SendJudged, which keeps this stop from cutting short the waits of
            // the stop line itself.
            const platform::serial::ServedWaits run([&stopped] { return stopped; });
            // A zero timer fires when events are next served, so the flag is still false when the
            // send begins.
            QTimer::singleShot(0, [&stopped] { stopped = true; });
            // The line brings its own CR LF because it is handed to VISASend by name and not
            // through one of the driver's switch commands.
            QVariantList args{QStringLiteral("*OPC?\r\n"), driver.VISAInstrumentName(), driver.LinkIndex(), QString(),
                              QStringLiteral("AC Switch")};
            ASSERT_TRUE(automation::CallByName(driver.mVisa(), QStringLiteral("VISASend"), automation::CallType::Method,
                                               args)
                            .isValid());
        }
        // A new ledger for each case, so that what is owed can come only from this stop. The
        // method name and the argument list {1} show up in its text as "StopTest(1)".
        LinkLedger ledger(QStringLiteral("AC switch"));
        judgedlines::SendJudged(&driver, ledger, QStringLiteral("StopTest"), {1});
        EXPECT_EQ(ledger.OwedText(), c.owed);
        // The first case owes nothing and skips this. In the second, paying sends the :ABORT again
        // and has to clear the debt.
        if (ledger.Owes()) {
            EXPECT_TRUE(owedlines::Pay(&driver, ledger, "Owed lines"));
        }
        EXPECT_FALSE(ledger.Owes());
        EXPECT_EQ(simSwitch.Received(), c.received);
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// ------------------------------------------------------------------ the whole dip, created by ProgID

namespace {

std::shared_ptr<QObject> CreateSwitch()
{
    // A path already set in the environment is kept; otherwise the directory of the test program
    // is used. It has to be set before the object is created.
    if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
        qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
    return automation::CreateObject(QStringLiteral("Trelix32.ACSwitch"));
}

QVariant Call(const std::shared_ptr<QObject>& object, const char* member, const QVariantList& args = {})
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
}

// Open, identify, set up a dip, trigger, poll until complete, close down.
void RunDip(const std::shared_ptr<QObject>& driver, const QString& type, const QString& address,
            const std::function<void()>& letTimePass)
{
    Call(driver, "QuickInitialise", {type, address, true, false});
    // A failed ASSERT in a helper returns from the helper alone, so the calling test still goes on
    // to its own checks.
    ASSERT_TRUE(automation::CallByName(driver.get(), "InstrumentFound", automation::CallType::Get).toBool());
    EXPECT_TRUE(Call(driver, "NAME", {1}).toString().contains(QStringLiteral("AC Switch 3")));
    Call(driver, "SetOperation", {1, "DIP"});
    Call(driver, "SetPhase", {1, "SINGLE"});
    Call(driver, "SelectPhaseToEnable", {1, "ALL"});
    Call(driver, "SetTrigger", {1, "SYNC"});
    Call(driver, "SetPhaseAngle", {1, 90});
    Call(driver, "SetDuration", {1, 0.02});
    Call(driver, "SetInterval", {1, 50.0}); // 1 s at 50 Hz
    Call(driver, "SetNumofCounts", {1, 3});
    Call(driver, "Start", {1, "IMMEDIATE"});
    // Polled once before any time is let pass: the switch has to report that it is still running,
    // or the loop below would prove nothing.
    QString reply = Call(driver, "IsSwitchComplete", {1}).toString();
    EXPECT_TRUE(reply.contains(QStringLiteral("NOT FINISHED")));
    // The limit of 400 turns a dip that never ends into a failed check instead of a hang. At 250
    // ms a poll, three events of 1 s need about 12 polls.
    for (int poll = 0; poll < 400 && reply.contains(QStringLiteral("NOT FINISHED")); ++poll) {
        letTimePass();
        reply = Call(driver, "IsSwitchComplete", {1}).toString();
    }
    EXPECT_TRUE(reply.contains(QStringLiteral("FINISHED")));
    // "NOT FINISHED" contains "FINISHED", so the check above would also pass on an unfinished
    // reply. This one tells the two apart.
    EXPECT_FALSE(reply.contains(QStringLiteral("NOT FINISHED")));
    Call(driver, "SelectPhaseToEnable", {1, "ALL"});
    Call(driver, "SetOutputConds", {1, "ACSOURCE"});
    Call(driver, "CloseComms");
    EXPECT_EQ(automation::CallByName(driver.get(), "VisaError", automation::CallType::Get).toInt(), 0);
}

void ExpectDipSetUp(const sim::SimACSwitch& simSwitch)
{
    // The simulator uses its own words: "DIP" reads back as DIPS, the SetPhase value as its power
    // source, and "ALL" as three enabled phases.
    EXPECT_EQ(simSwitch.Operation(), QStringLiteral("DIPS"));
    EXPECT_EQ(simSwitch.PowerSource(), QStringLiteral("SINGLE"));
    EXPECT_EQ(simSwitch.Trigger(), QStringLiteral("SYNC"));
    EXPECT_EQ(simSwitch.PhaseAngle(), 90);
    EXPECT_DOUBLE_EQ(simSwitch.Duration(), 0.02);
    EXPECT_DOUBLE_EQ(simSwitch.Interval(), 50.0);
    EXPECT_EQ(simSwitch.Count(), 3);
    // One start in total: neither the polling nor the commands after the dip may trigger another.
    EXPECT_EQ(simSwitch.Starts(), 1);
    EXPECT_EQ(simSwitch.Output(), QStringLiteral("ACSOURCE"));
    EXPECT_EQ(simSwitch.EnabledPhases().size(), 3);
    EXPECT_EQ(simSwitch.ErrorCount(), 0);
    const QList<QByteArray> received = simSwitch.Received();
    const QList<QByteArray> closing = {":PHASE:ENABLE ALLPH", ":SYST:ERR?", ":OUTPUT:POWER ACSOURCE", ":SYST:ERR?"};
    // Checked first because the start index passed to mid would be negative for a shorter list.
    ASSERT_GE(received.size(), closing.size());
    EXPECT_EQ(received.mid(received.size() - closing.size()), closing);
    // Numbers go out with a blank of their own after the separating one, and without a zero before
    // the point: 90 becomes "  90" and 0.02 becomes "  .02".
    EXPECT_TRUE(received.contains(":TPHASE  90"));
    EXPECT_TRUE(received.contains(":TEVENT  .02"));
}

} // namespace

TEST_F(GpibBench, DipByProgIdOverGpib)
{
    auto driver = CreateSwitch();
    ASSERT_TRUE(driver);
    // Each poll moves the bench's clock on by 250 ms, so the three seconds of the dip are not
    // really waited for.
    RunDip(driver, QStringLiteral("IEEE"), QStringLiteral("5"), [&] { clock.clock().Advance(250); });
    ExpectDipSetUp(simSwitch);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(PtyBench, DipByProgIdOverASerialLink)
{
    simSwitch.SetTimeScale(0.01); // three 1 s events in 30 ms
    auto driver = CreateSwitch();
    ASSERT_TRUE(driver);
    // No virtual clock is set here. With the dip scaled to 30 ms, about six polls of 5 ms see it
    // through, and the settings checked afterwards are still the unscaled ones.
    RunDip(driver, QStringLiteral("RS232"), QStringLiteral("7"), [] { platform::CurrentClock().Idle(5); });
    ExpectDipSetUp(simSwitch);
    EXPECT_TRUE(Shown().isEmpty());
}
