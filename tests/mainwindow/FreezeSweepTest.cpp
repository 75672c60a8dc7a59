#include "FaultedSweepBench.h"
#include "InstrumentFreeze.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "platform/automation/Automation.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest/QTest>
#include <iostream>
#include <ostream>
#include <vector>

namespace {

using namespace sweeptest;
using Fault = sim::SimInstrument::Fault;

// Where in the run the instrument freezes: at its first query (the run's
// set-up), at the last query of its clean run (the step), in the delay
// between the two steps of a longer run (the next step's lines meet it),
// or in that delay as the case's origin stops the run (its stop lines
// meet it).
enum class Phase { SetUp, Step, Delay, StopLines };

// What ends the run once the frozen instrument answers again, while the
// error box of its lost link waits (or, for the stop lines, what stops the
// run in the delay): the box itself (answered OK), the client's TestStop,
// the client's Quit, the window's close, the system's signal.
enum class Origin { ErrorBox, Client, Quit, Close, Signal };

const char* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::SetUp: return "SetUp";
    case Phase::Step: return "Step";
    case Phase::Delay: return "Delay";
    case Phase::StopLines: return "StopLines";
    }
    return "";
}

const char* OriginName(Origin origin)
{
    switch (origin) {
    case Origin::ErrorBox: return "ErrorBox";
    case Origin::Client: return "TestStop";
    case Origin::Quit: return "Quit";
    case Origin::Close: return "Close";
    case Origin::Signal: return "Signal";
    }
    return "";
}

struct FreezeCase {
    const char* type;
    const char* instrument; // the one that freezes
    Phase phase;
    Origin origin;
};

void PrintTo(const FreezeCase& c, std::ostream* out)
{
    *out << c.type << ", the " << c.instrument << " frozen at the " << PhaseName(c.phase) << ", ended by "
         << OriginName(c.origin);
}

const QList<QByteArray> kSafeLines{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"};
const QByteArray kSourceToLocal(":SYST:LOC");

// The program on the simulated bench, a client's run of the type's small
// test, and one instrument frozen at a line of it or in the delay between
// steps: it answers nothing (the driver waits its read out and closes the
// link) until the first box of the run after the freeze, where it answers
// again and the case's origin ends the run; or, frozen as the origin stops
// the run in the delay, until the start call returns.
class FreezeSweep : public SweepBench, public ::testing::WithParamInterface<FreezeCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return freeze_.Frozen(Instrument(instrument)); });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        freeze_.Release();
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        ui::SetNoOneToAnswer(false);
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    // The run without a fault, by GO: the driving instrument's lines.
    QList<QByteArray> CleanRun()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
        transcript->Clear();
        cmdGOButton_Click();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS");
        return LinesOf(TrafficOf(*transcript), instrument_);
    }

    QString instrument_;
    InstrumentFreeze freeze_{*this};
};

TEST_P(FreezeSweep, TheStopAndSafeLinesFollowAndTheRunIsRecorded)
{
    const FreezeCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    instrument_ = QString::fromLatin1(c.instrument);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    const bool inTheDelay = c.phase == Phase::Delay || c.phase == Phase::StopLines;
    if (inTheDelay) {
        TestTiming->SetTestDuration(2);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(600);
    }
    TestChanged = false;
    QElapsedTimer timer;
    timer.start();

    // The stop lines as a sound bench gets them (a power-magnetics run's
    // protection lines carry what it found: judged by the source's state).
    QList<QByteArray> stopLines;
    for (const Sent& one : StopLinesOnASoundBench(false))
        if (one.instrument == instrument_ && !PutsProtectionBack(one.line))
            stopLines << one.line;
    const QList<QByteArray> clean = inTheDelay ? QList<QByteArray>() : CleanRun();
    // The protection's read-back after the last step is the run's end, not
    // its step.
    std::vector<int> queries;
    for (qsizetype i = 0; i < clean.size(); ++i)
        if (IsQuery(clean.at(i)) && !PutsProtectionBack(clean.at(i)))
            queries.push_back(int(i) + 1);
    if (!inTheDelay) {
        ASSERT_FALSE(queries.empty()) << where << ": the " << instrument_.toStdString() << " is asked nothing";
    }

    acSource.SetModel(acSource.CurrentModel());
    acSource.Feed("CURR:PROT:STAT ON\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    const bool foundProtection = acSource.ProtectionOn();
    const double foundDelay = acSource.ProtectionDelay();
    transcript->Clear();

    Remotecontrol client;
    bool acted = false;
    qsizetype linesAtThaw = 0;
    QStringList boxes;
    const auto end = [&] {
        switch (c.origin) {
        case Origin::ErrorBox:
            break;
        case Origin::Client:
            client.TestStop();
            break;
        case Origin::Quit:
            client.Quit();
            break;
        case Origin::Close:
            Pulse1->close();
            break;
        case Origin::Signal:
            ClosingForTheSystem = true;
            ui::SetNoOneToAnswer(true);
            Pulse1->close();
            break;
        }
    };
    const auto thaw = [&] {
        if (acted || !freeze_.Frozen())
            return;
        acted = true;
        freeze_.Release();
        // The stop lines that met the freeze are judged from the stop on.
        if (c.phase != Phase::StopLines)
            linesAtThaw = LinesOf(TrafficOf(*transcript), instrument_).size();
    };
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        if (acted || !freeze_.Frozen())
            return;
        thaw();
        if (c.phase != Phase::StopLines)
            end();
    });
    // In the delay after the first step, the instrument freezes; for the
    // stop lines, the origin stops the run there and then.
    bool stoppedInTheDelay = false;
    const benchtest::OnShown inTheDelayWindow([&](QObject* shown) {
        if (!inTheDelay || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        freeze_.Now(Instrument(instrument_));
        if (c.phase == Phase::StopLines)
            QTimer::singleShot(0, [&] {
                stoppedInTheDelay = true;
                linesAtThaw = LinesOf(TrafficOf(*transcript), instrument_).size();
                end();
            });
        return true;
    });
    if (!inTheDelay)
        freeze_.AtLine(Instrument(instrument_), c.phase == Phase::SetUp ? queries.front() : queries.back());
    const testsupport::LoggedMessages log;
    QString answer = QStringLiteral("success");
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    if (c.phase == Phase::StopLines) {
        ASSERT_TRUE(stoppedInTheDelay) << where << ": the run never came to its delay";
        thaw();
    }
    freeze_.Release();
    const bool closes = c.origin == Origin::Quit || c.origin == Origin::Close || c.origin == Origin::Signal;
    ASSERT_TRUE(acted) << where << ": no box came after the freeze; boxes: " << boxes.join('|').toStdString();
    if (closes) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 5000)) << where;
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                const QList<Sent> sent = TrafficOf(*transcript);
                const QList<QByteArray> switchLines = LinesOf(sent, QStringLiteral("AC switch"));
                const QList<QByteArray> sourceLines = LinesOf(sent, QStringLiteral("AC source"));
                return LastLineButErrorQueries(switchLines) == kSafeLines.last() && !sourceLines.isEmpty()
                    && sourceLines.last() == kSourceToLocal;
            },
            5000))
            << where << ": the close-down's last lines did not reach the instruments\n"
            << TrafficText(TrafficOf(*transcript));
    }
    // Stop lines the instrument did not confirm go out again once it
    // answers: they may still be on their way. What came is judged below.
    if (!stopLines.isEmpty())
        (void)QTest::qWaitFor(
            [&] {
                const QList<QByteArray> lines = LinesOf(TrafficOf(*transcript), instrument_).mid(linesAtThaw);
                return StopAt(lines, stopLines) >= 0 || (closes && StopAt(lines, WithoutReadBack(stopLines)) >= 0);
            },
            20000);
    const QList<Sent> sent = TrafficOf(*transcript);
    const std::string traffic = TrafficText(sent);
    const QList<QByteArray> got = LinesOf(sent, instrument_);
    ASSERT_GE(got.size(), linesAtThaw) << where << "\n" << traffic;
    // Once the instrument answers again: the stop lines, then (for a close)
    // the safe lines, and nothing else of the run.
    const QList<QByteArray> after = got.mid(linesAtThaw);
    if (!stopLines.isEmpty()) {
        EXPECT_TRUE(StopAt(after, stopLines) >= 0 || (closes && StopAt(after, WithoutReadBack(stopLines)) >= 0))
            << where << ": the " << instrument_.toStdString() << " did not get its stop lines after the freeze\n"
            << traffic;
    }
    for (const QByteArray& one : after)
        EXPECT_TRUE(IsErrorQuery(one) || stopLines.contains(one) || PutsProtectionBack(one)
                    || (closes && (kSafeLines.contains(one) || one == kSourceToLocal)))
            << where << ": \"" << one.toStdString() << "\" to the " << instrument_.toStdString()
            << " after the freeze\n"
            << traffic;
    if (DrivingInstrument(type) == QLatin1String("AC source"))
        EXPECT_FALSE(acSource.OutputOn()) << where << ": the source's output is on\n" << traffic;
    else
        EXPECT_FALSE(acSwitch.Busy()) << where << ": the switch still runs its events";
    if (IsPowerMagnetics(type)) {
        EXPECT_EQ(acSource.ProtectionOn(), foundProtection) << where << ": the source's current protection";
        EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), foundDelay) << where << ": the source's protection delay";
    }
    if (closes) {
        EXPECT_EQ(acSwitch.Output().toStdString(), "ACSOURCE") << where;
    }
    // The record: the start call is told the run was aborted, and why.
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                     << answer.toStdString();
    if (!closes) {
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
    }
    // The log says whether the frozen instrument's stop lines went out, and
    // for a close that each safe line did. A close writes its stop lines
    // awaiting no reply: they are not told as sent before the close-down
    // has had the instrument's answer after them.
    const QStringList logged = log.Messages();
    const std::string logText = logged.join(QLatin1Char('\n')).toStdString();
    if (!stopLines.isEmpty()) {
        const QString sent = QStringLiteral("Stop lines: sent to the ") + instrument_;
        const QString written = QStringLiteral("Stop lines: written to the %1, not yet confirmed").arg(instrument_);
        EXPECT_TRUE(logged.contains(closes ? written : sent)
                    || logged.contains(QStringLiteral("Stop lines: not all sent to the ") + instrument_))
            << where << ": the log does not say whether the stop lines went out\n"
            << logText;
        if (closes) {
            EXPECT_FALSE(logged.contains(sent)) << where << "\n" << logText;
        }
    }
    if (closes) {
        for (const char* line : {"Close-down: safe line \":PHASE:ENABLE ALLPH\" sent to the AC switch",
                                 "Close-down: safe line \":OUTPUT:POWER ACSOURCE\" sent to the AC switch",
                                 "Close-down: safe line \":SYST:LOC\" sent to the AC source"})
            EXPECT_TRUE(logged.contains(QLatin1String(line))) << where << ": not logged: " << line << "\n" << logText;
    }
    std::cout << where << ": " << timer.elapsed() << " ms" << std::endl;
}

// The instruments whose freeze makes a case of its own in the type's run:
// the one the run is timed by, and the source in the switch types, which
// it feeds (in the dips and in the interruptions, whose source is set
// apart).
std::vector<const char*> FrozenInstruments(const QString& type)
{
    if (DrivingInstrument(type) == QLatin1String("AC source"))
        return {"AC source"};
    if (type == QLatin1String("AC VOLTAGE DIPS") || type == QLatin1String("AC VOLTAGE SHORT INTERRUPTIONS"))
        return {"AC switch", "AC source"};
    return {"AC switch"};
}

std::vector<FreezeCase> FreezeCases()
{
    std::vector<FreezeCase> cases;
    for (const char* type : kShippedTypes)
        for (const char* instrument : FrozenInstruments(QString::fromLatin1(type)))
            for (const Phase phase : {Phase::SetUp, Phase::Step, Phase::Delay, Phase::StopLines})
                for (const Origin origin :
                     {Origin::ErrorBox, Origin::Client, Origin::Quit, Origin::Close, Origin::Signal})
                    // The stop lines go out for a stop; the error box
                    // comes with the freeze.
                    if (phase != Phase::StopLines || origin != Origin::ErrorBox)
                        cases.push_back({type, instrument, phase, origin});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<FreezeCase>& info)
{
    return TypeTestName(info.param.type) + "_" + TypeTestName(info.param.instrument) + "_"
        + PhaseName(info.param.phase) + "_" + OriginName(info.param.origin);
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, FreezeSweep, ::testing::ValuesIn(FreezeCases()), CaseName);

// A power-magnetics run whose source is lost for good in its step cannot
// put the source's current protection back: its record says so, and the
// next run, on the mended bench, puts back what the first one found, not
// the run's own protection it reads from the source.
class ProtectionNotPutBack : public FaultedSweepBench {
protected:
    // A power-magnetics run whose source (its protection found off, 1.5 s)
    // is lost for good two lines after the run turned the protection on.
    void LoseTheSourceInAStep()
    {
        ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
        if (HasFatalFailure())
            return;
        HealBench();
        transcript->Clear();
        cmdGOButton_Click();
        ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS");
        const QList<QByteArray> clean = LinesOf(TrafficOf(*transcript), QStringLiteral("AC source"));
        const qsizetype on = clean.indexOf("CURR:PROT:STAT ON");
        ASSERT_GE(on, 0) << "the run never turned the protection on";
        HealBench();
        acSource.Feed("CURR:PROT:STAT OFF\n");
        acSource.Feed("CURR:PROT:DELAY 1.5\n");
        acSource.SetFaultAt(int(on) + 3, Fault::Drop);
        cmdGOButton_Click();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
        EXPECT_TRUE(benchtest::RunEndReason().contains(
            QStringLiteral("The AC source's current protection was not put back as found (state 0, delay 1.5")))
            << benchtest::RunEndReason().toStdString();
        EXPECT_TRUE(benchtest::RunEndReason().contains(QStringLiteral("The AC source did not get all its stop lines.")))
            << benchtest::RunEndReason().toStdString();
        ASSERT_TRUE(acSource.ProtectionOn()) << "the lost source took the protection back";
    }

    // The source answers again, holding the lost run's protection still.
    void MendTheSource()
    {
        EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
        acSource.SetFaultAt(0, Fault::None);
        acSource.SetLinkDropped(false);
    }
};

TEST_F(ProtectionNotPutBack, TheRecordSaysSoAndTheNextRunPutsBackWhatTheFirstFound)
{
    LoseTheSourceInAStep();
    if (HasFatalFailure())
        return;

    MendTheSource();
    if (!automation::CallByName(Communications->mACSource().get(), QStringLiteral("InstrumentFound"),
                                automation::CallType::Get)
             .toBool())
        mnuCCommopenclose_Click(1);
    ui::TestResponder::Instance().Clear();
    cmdGOButton_Click();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    EXPECT_FALSE(acSource.ProtectionOn()) << "the next run put back the lost run's protection";
    EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5);
}

// Back for the close, the source lost in the run gets the stop lines it
// did not get from the close-down, before the safe lines: its output off
// and its protection as the run found it. The close-down then reads the
// output and the protection back before the source goes back to its front
// panel.
TEST_F(ProtectionNotPutBack, TheCloseDownSendsTheStopLinesTheLostSourceDidNotGet)
{
    LoseTheSourceInAStep();
    if (HasFatalFailure())
        return;
    MendTheSource();
    transcript->Clear();
    Pulse1->close();
    EXPECT_TRUE(sourceLink.WaitForInputTaken(10000));
    QList<QByteArray> got;
    for (const QByteArray& line : LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")))
        if (!IsErrorQuery(line))
            got << line;
    // The return to the front panel is confirmed by the answer after it,
    // and said once more as the link closes.
    const QList<QByteArray> expected{":SOUR:VOLT 0.0", ":OUTP 0", "CURR:PROT:DELAY  1.5", "CURR:PROT:STAT OFF",
                                     ":OUTP?", "CURR:PROT:STAT?", "CURR:PROT:DELAY?", ":SYST:LOC", ":SYST:LOC"};
    EXPECT_EQ(got, expected) << TrafficText(TrafficOf(*transcript));
    EXPECT_FALSE(acSource.ProtectionOn());
    EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5);
}

} // namespace
