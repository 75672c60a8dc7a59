#include "FaultedSweepBench.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "common/VbError.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTime.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/shell/SystemSignals.h"

#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <ostream>
#include <random>
#include <unistd.h>

// An instrument that answers every query, late or after a lost send that
// its resend makes good, is never doubted: its stop and safe lines go out
// once each, and nothing says it did not get them.
namespace {

using namespace sweeptest;

// How the run ends: by itself, a client's TestStop or Quit, the operator's
// Stop (its questions answered), the window's close, or the system's signal.
enum class End { OwnEnd, TestStop, Quit, Operator, Close, Signal };

const char* EndName(End end)
{
    switch (end) {
    case End::OwnEnd: return "OwnEnd";
    case End::TestStop: return "TestStop";
    case End::Quit: return "Quit";
    case End::Operator: return "OperatorsStop";
    case End::Close: return "Close";
    case End::Signal: return "Signal";
    }
    return "";
}

// Whether the end closes the program itself.
bool Closes(End end)
{
    return end == End::Quit || end == End::Close || end == End::Signal;
}

// What a client's run showed: the start call's answer ("success" or the
// error), the log from the run's start on, and the lines each instrument
// got from the end's request on.
struct Ended {
    QString answer;
    QStringList log;
    QList<QByteArray> switchAfter;
    QList<QByteArray> sourceAfter;
    std::string seen;
};

class HealthyInstrument : public FaultedSweepBench {
protected:
    HealthyInstrument()
    {
        // Which read a late reply falls in is the program's time alone.
        SkipReplyDelays(clock);
        clock.MoveOnlyInWaits();
    }
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // The read of a lost send runs out at once.
        WaitOutReadsOfTheLostToo();
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (!box.prompt.contains(QLatin1String("Switch Position")))
                boxes << box.title + QStringLiteral(": ") + box.prompt.left(80);
        });
    }
    void TearDown() override
    {
        acSwitch.LoseMessages(0, 0);
        acSource.LoseMessages(0, 0);
        // A signal taken is dropped: a later close is no longer its.
        if (signalled_)
            CloseDownOnSystemSignals();
        ui::TestResponder::Instance().Clear();
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }

    void Late(int ms)
    {
        acSwitch.SetReplyDelay(ms);
        acSource.SetReplyDelay(ms);
    }
    // Every reply late by 300-900 ms, at random (the same each run).
    void LateAtRandom()
    {
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> late(300, 900);
        for (sim::SimInstrument* instrument : {static_cast<sim::SimInstrument*>(&acSwitch),
                                               static_cast<sim::SimInstrument*>(&acSource)}) {
            QList<int> delays;
            for (int i = 0; i < 2000; ++i)
                delays << late(random);
            instrument->SetReplyDelay(600);
            instrument->SetNextReplyDelays(delays);
        }
    }

    // The type's small test in two steps, 600 ms apart.
    void Choose(const QString& type)
    {
        type_ = type;
        ChooseSmallTest(type);
        if (HasFatalFailure())
            return;
        HealBench();
        TestTiming->SetTestDuration(2);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(600);
        TestChanged = false;
    }

    // A client's TestRun of the test chosen, ended as `end` says in the
    // delay after its first step (`beforeTheEnd` done first there), or by
    // the run itself; the program then quits unless `quit` says otherwise.
    // Every line the instruments got from the end's request on is kept.
    enum class Then { Quit, GoOn };
    Ended RunEndedBy(End end, const std::function<void()>& beforeTheEnd = {}, Then then = Then::Quit)
    {
        Remotecontrol client;
        testsupport::LoggedMessages log;
        qsizetype switchFrom = -1;
        qsizetype sourceFrom = -1;
        const auto mark = [&] {
            switchFrom = acSwitch.Received().size();
            sourceFrom = acSource.Received().size();
        };
        bool ended = false;
        const benchtest::OnShown inTheDelay([&](QObject* shown) {
            if (end == End::OwnEnd || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
                return false;
            QTimer::singleShot(0, [&] {
                if (beforeTheEnd)
                    beforeTheEnd();
                mark();
                ended = true;
                switch (end) {
                case End::TestStop: client.TestStop(); break;
                case End::Quit: client.Quit(); break;
                case End::Operator: cmdStopButton_Click(); break;
                case End::Close: Pulse1->close(); break;
                case End::Signal:
                    signalled_ = true;
                    CloseDownOnSystemSignals();
                    ::kill(::getpid(), SIGTERM);
                    break;
                case End::OwnEnd: break;
                }
            });
            return true;
        });
        transcript->Clear();
        Ended seen;
        seen.answer = QStringLiteral("success");
        if (end == End::Operator) {
            // The operator's own run, from GO: the coil's switch position,
            // then the stop's questions, then the report's.
            auto& responder = ui::TestResponder::Instance();
            responder.Clear();
            if (IsPowerMagnetics(type_))
                responder.QueueMsgBoxResult(ui::vbOK);
            responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
            responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
            cmdGOButton_Click();
            QStringList asked;
            for (const ui::DialogRecord& box : responder.Shown())
                asked << box.prompt;
            EXPECT_TRUE(asked.contains(QStringLiteral("Test stopped by User"))
                        && asked.contains(QStringLiteral("Has the EUT Failed?")))
                << "the stop's questions were not asked: " << asked.join('|').toStdString();
            responder.Clear();
        } else {
            try {
                client.TestRun();
            } catch (const VbError& error) {
                seen.answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
            }
        }
        if (end == End::OwnEnd) {
            mark();
            ended = true;
        }
        EXPECT_TRUE(ended) << "the run never came to its delay";
        if (!Closes(end) && then == Then::Quit)
            client.Quit();
        if (Closes(end) || then == Then::Quit) {
            EXPECT_TRUE(QTest::qWaitFor([] { return !Communications; }, 60000)) << "the program never closed down";
        }
        EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
        EXPECT_TRUE(sourceLink.WaitForInputTaken(5000));
        seen.log = log.Messages();
        seen.switchAfter = acSwitch.Received().mid(qMax<qsizetype>(0, switchFrom));
        seen.sourceAfter = acSource.Received().mid(qMax<qsizetype>(0, sourceFrom));
        seen.seen = "answer: " + seen.answer.toStdString() + "\n" + TrafficText(TrafficOf(*transcript)) + "\n"
            + seen.log.join('\n').toStdString();
        return seen;
    }

    // Nothing said the instruments lost a line, and each line but the
    // queries went to each once from the end on.
    void ExpectNeverDoubted(const Ended& seen, const std::string& where)
    {
        for (const QString& line : seen.log)
            for (const char* doubt : {"not confirmed", "owed", "not all sent", "Communications Error", "never sent again"})
                EXPECT_FALSE(line.contains(QLatin1String(doubt))) << where << ": " << line.toStdString() << "\n"
                                                                  << seen.seen;
        EXPECT_FALSE(seen.answer.contains(QLatin1String("did not get all its stop lines"))) << where << "\n" << seen.seen;
        EXPECT_FALSE(seen.answer.contains(QLatin1String("not confirmed"))) << where << "\n" << seen.seen;
        // The source's link, closed, gives it back to its front panel
        // once more.
        for (const QList<QByteArray>* lines : {&seen.switchAfter, &seen.sourceAfter})
            for (const QByteArray& line : *lines)
                if (!line.contains('?')) {
                    EXPECT_EQ(lines->count(line), line == ":SYST:LOC" ? 2 : 1)
                        << where << ": \"" << line.toStdString() << "\" went " << lines->count(line) << " times\n"
                        << seen.seen;
                }
        // Each stop line is said to be confirmed on its first send.
        for (const QString& line : seen.log.filter(QStringLiteral("Stop lines to the ")))
            EXPECT_FALSE(line.contains(QLatin1String("not confirmed")) || line.contains(QLatin1String("sent again")))
                << where << ": " << line.toStdString() << "\n" << seen.seen;
        EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
    }

    QStringList boxes;
    bool signalled_ = false;
    QString type_;
};

// A query of the run needs its resend and is answered; the stop comes
// next, and its first line's error query is answered on its first send.
class AfterAResend : public HealthyInstrument, public ::testing::WithParamInterface<const char*> {};

TEST_P(AfterAResend, TheStopLinesAreConfirmedOnceSent)
{
    const QString type = QString::fromLatin1(GetParam());
    const QString instrument = DrivingInstrument(type);
    Choose(type);
    if (HasFatalFailure())
        return;
    const Ended seen = RunEndedBy(End::TestStop, [&] {
        // The question's first send is lost; its resend is answered.
        const auto driver = instrument == QLatin1String("AC switch") ? Communications->mAcSwitch()
                                                                    : Communications->mACSource();
        sim::SimInstrument& lossy = Instrument(instrument);
        const qsizetype before = lossy.Received().size();
        lossy.LoseMessages(1, 1);
        automation::CallByName(driver.get(), QStringLiteral("CheckForInstrumentError"), automation::CallType::Method,
                               {false});
        EXPECT_EQ(lossy.Received().mid(before), QList<QByteArray>{":SYST:ERR?"}) << "the question was not sent again";
    });
    EXPECT_TRUE(seen.answer.startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step 1 of 2")))
        << seen.seen;
    ExpectNeverDoubted(seen, type.toStdString());
    const QString fates = instrument == QLatin1String("AC switch")
        ? QStringLiteral("Stop lines to the AC switch: StopTest(1) confirmed")
        : QStringLiteral("Stop lines to the AC source: StopTest(1) confirmed, Off(1, 1) confirmed");
    EXPECT_TRUE(seen.log.contains(fates)) << seen.seen;
}

INSTANTIATE_TEST_SUITE_P(DrivingInstruments, AfterAResend,
                         ::testing::Values("AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); });

// The source swallows the stop's ":OUTP 0" while it answers the error
// query after it; the read of its output shows it on, and the line goes
// again. The log, the run's record and the start call's answer say so.
using OffLineSwallowedOnce = HealthyInstrument;

TEST_F(OffLineSwallowedOnce, WhatCameOfEachStopLineIsSaid)
{
    Choose(QStringLiteral("AC VOLTAGE VARIATIONS"));
    if (HasFatalFailure())
        return;
    int lostBefore = -1;
    const Ended seen = RunEndedBy(End::TestStop, [&] {
        lostBefore = acSource.MessagesLost();
        acSource.LoseMessagesStartingWith(":OUTP 0", 1);
    });
    EXPECT_EQ(acSource.MessagesLost() - lostBefore, 1) << seen.seen;
    const QString fates = QStringLiteral("Stop lines to the AC source: StopTest(1) confirmed, Off(1, 1) confirmed once sent again");
    EXPECT_TRUE(seen.log.contains(fates)) << seen.seen;
    // The record names each line as the source is sent it.
    const QString recorded = QStringLiteral("Stop lines to the AC source: ABORT confirmed, :OUTP 0 confirmed once sent again.");
    EXPECT_TRUE(seen.answer.contains(recorded)) << seen.seen;
    EXPECT_FALSE(seen.answer.contains(QLatin1String("did not get all its stop lines"))) << seen.seen;
    EXPECT_FALSE(acSource.OutputOn()) << seen.seen;
}

// The stop's read of the source's output loses its first send, whichever
// read of the output that is; its resend is answered. The stop lines,
// confirmed on their first sends, are not doubted, and only the read goes
// again.
struct ReadLostCase {
    const char* type;
    End end;
};

void PrintTo(const ReadLostCase& c, std::ostream* out)
{
    *out << c.type << ", ended by " << EndName(c.end) << ", the first read of the output after the stop lost";
}

class StopsOutputReadLost : public HealthyInstrument, public ::testing::WithParamInterface<ReadLostCase> {};

TEST_P(StopsOutputReadLost, ItIsSentAgainAndNothingIsDoubted)
{
    const ReadLostCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    Choose(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    int lostBefore = -1;
    const Ended seen = RunEndedBy(c.end, [&] {
        lostBefore = acSource.MessagesLost();
        acSource.LoseMessagesStartingWith(":OUTP?", 1);
    });
    EXPECT_EQ(acSource.MessagesLost() - lostBefore, 1) << where << ": no read of the output was lost\n" << seen.seen;
    ExpectNeverDoubted(seen, where);
    EXPECT_TRUE(seen.log.contains(QStringLiteral("Stop lines: the AC source's output read back off (0)")))
        << where << "\n" << seen.seen;
    EXPECT_FALSE(acSource.OutputOn()) << where << "\n" << seen.seen;
}

INSTANTIATE_TEST_SUITE_P(Ends, StopsOutputReadLost,
                         ::testing::Values(ReadLostCase{"AC VOLTAGE VARIATIONS", End::TestStop},
                                           ReadLostCase{"AC VOLTAGE VARIATIONS", End::Operator},
                                           ReadLostCase{"POWER MAGNETICS CONTINUOUS", End::TestStop},
                                           ReadLostCase{"POWER MAGNETICS CONTINUOUS", End::Operator}),
                         [](const ::testing::TestParamInfo<ReadLostCase>& info) {
                             return TypeTestName(info.param.type) + "_" + EndName(info.param.end);
                         });

// Every reply late, within the instruments' read timeouts.
struct LateCase {
    const char* type;
    End end;
    int lateMs; // 0: 300-900 ms at random
};

void PrintTo(const LateCase& c, std::ostream* out)
{
    *out << c.type << ", ended by " << EndName(c.end) << ", every reply "
         << (c.lateMs > 0 ? std::to_string(c.lateMs) + " ms" : std::string("300-900 ms")) << " late";
}

class EveryReplyLate : public HealthyInstrument, public ::testing::WithParamInterface<LateCase> {};

TEST_P(EveryReplyLate, NoLineGoesTwiceAndNoneIsDoubted)
{
    const LateCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    Choose(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    if (c.lateMs > 0)
        Late(c.lateMs);
    else
        LateAtRandom();
    const Ended seen = RunEndedBy(c.end);
    if (c.end == End::OwnEnd) {
        EXPECT_EQ(seen.answer.toStdString(), "success") << where << "\n" << seen.seen;
    }
    ExpectNeverDoubted(seen, where);
    EXPECT_FALSE(acSource.Remote()) << where << ": the source was not given back to its front panel";
}

std::vector<LateCase> LateCases()
{
    std::vector<LateCase> cases;
    for (const char* type : {"AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS"})
        for (const End end : {End::OwnEnd, End::TestStop, End::Quit, End::Operator, End::Close, End::Signal})
            for (const int late : {600, 0})
                cases.push_back({type, end, late});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ends, EveryReplyLate, ::testing::ValuesIn(LateCases()),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                             return TypeTestName(info.param.type) + "_" + EndName(info.param.end) + "_"
                                 + (info.param.lateMs > 0 ? "After" + std::to_string(info.param.lateMs) + "ms"
                                                          : std::string("AtRandom"));
                         });

} // namespace
