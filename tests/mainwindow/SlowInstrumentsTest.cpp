#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "tests/support/RunPhases.h"

#include <iostream>
#include <vector>

namespace {

using namespace sweeptest;

constexpr int kSlowSerialMs = 150;

// What one run of the operator's showed: its end, what the instruments
// received during it, and how long it took on the program's clock.
struct RunSeen {
    QString status;
    QString reason;
    QList<Sent> traffic;
    qint64 ms = 0;
};

// A bench whose instruments answer every query after 150 ms, as a slow
// serial instrument does, from the program's start-up on: the start-up's
// identity queries and the set-up of its type included. The instruments'
// delay before an answer passes on the program's clock, which moves only in
// the program's waits: which read of the transport's an answer falls in is
// the same on a busy machine. Their lists and events take no time.
class SlowBench : public benchtest::ProgramOnTheBench {
protected:
    SlowBench()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
        clock.MoveOnlyInWaits();
    }

    // How late every answer comes, from the start-up on.
    virtual int LateByMs() const { return kSlowSerialMs; }

    void PrepareBench() override
    {
        Answer(LateByMs());
        acSource.SetTimeScale(0);
        // A list, or events, that end as they start have taken their length on the
        // program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
        acSwitch.SetTimeScale(0);
        acSwitch.OnInstantEventsEnd([this](qint64 ms) { clock.Skip(ms); });
        acSwitch.SetTranscript(transcript, QStringLiteral("AC switch"));
        acSource.SetTranscript(transcript, QStringLiteral("AC source"));
    }
    void TearDown() override
    {
        clock.look = nullptr;
        ProgramOnTheBench::TearDown();
    }

    void Answer(int ms)
    {
        acSource.SetReplyDelay(ms);
        acSwitch.SetReplyDelay(ms);
    }

    // The type's small test in two steps.
    static void MakeTwoStepTest(const QString& type)
    {
        benchtest::MakeShortestTest(type);
        TestTiming->SetTestDuration(2);
    }

    // The type chosen afresh (another one first, so its set-up goes out
    // again), its small test in two steps.
    static void Choose(const QString& type)
    {
        SelectType(type == QLatin1String("AC VOLTAGE DIPS") ? QStringLiteral("AC VOLTAGE VARIATIONS")
                                                            : QStringLiteral("AC VOLTAGE DIPS"));
        SelectType(type);
        MakeTwoStepTest(type);
    }

    // GO, the run whole or stopped by the operator at the first of its waits
    // after its first step (the EUT not failed).
    RunSeen Run(const QString& type, bool stopped)
    {
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        if (IsPowerMagnetics(type))
            responder.QueueMsgBoxResult(ui::vbOK); // the coil's switch position
        if (stopped) {
            responder.QueueMsgBoxResult(ui::vbOK); // the test stopped
            responder.QueueMsgBoxResult(ui::vbNo); // the EUT has not failed
        }
        responder.QueueMsgBoxResult(ui::vbNo); // no report
        bool stopSent = false;
        clock.look = [&] {
            if (stopped && !stopSent && CurrentRunPhase() == RunPhase::UnderWay && TestRunTime
                && TestRunTime->StepsDone() >= 1) {
                stopSent = true;
                cmdStopButton_Click();
            }
        };
        transcript->Clear();
        const qint64 start = clock.NowMilliseconds();
        cmdGOButton_Click();
        RunSeen seen;
        seen.ms = clock.NowMilliseconds() - start;
        clock.look = nullptr;
        seen.status = CurrentTest->Status();
        seen.reason = benchtest::RunEndReason();
        seen.traffic = TrafficOf(*transcript);
        EXPECT_EQ(stopSent, stopped);
        return seen;
    }

    // The type's small test, as it stands, run whole, run again and stopped
    // by the operator after its first step, and run whole once more, ends
    // each time as it does once the type is chosen afresh on the same bench
    // answering at once; the runs after the first send the instruments the
    // same lines (the first one's set-up depends on what the bench held
    // before).
    void ExpectRunsAsWithInstantAnswers(const QString& type)
    {
        const RunSeen slow[] = {Run(type, false), Run(type, true), Run(type, false)};
        std::cout << "[ program clock ] " << type.toStdString() << " at " << LateByMs()
                  << " ms per answer: whole run " << slow[0].status.toStdString() << " in " << slow[0].ms
                  << " ms, stopped run " << slow[1].status.toStdString() << " in " << slow[1].ms << " ms" << std::endl;
        EXPECT_EQ(slow[0].status.toStdString(), "PASS") << slow[0].reason.toStdString();
        EXPECT_EQ(slow[1].status.toStdString(), "ABORTED");
        EXPECT_EQ(slow[1].reason.toStdString(), "Stopped after step 1 of 2 by the operator.");
        EXPECT_EQ(slow[2].status.toStdString(), "PASS") << slow[2].reason.toStdString();

        Answer(0);
        Choose(type);
        if (HasFatalFailure())
            return;
        const RunSeen instant[] = {Run(type, false), Run(type, true), Run(type, false)};
        const char* const runs[] = {"whole", "stopped", "whole again"};
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(slow[run].status, instant[run].status) << runs[run];
            EXPECT_EQ(slow[run].reason, instant[run].reason) << runs[run];
            if (run > 0) {
                EXPECT_EQ(TrafficText(slow[run].traffic), TrafficText(instant[run].traffic)) << runs[run];
            }
        }
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
    std::shared_ptr<sim::SimTranscript> transcript = std::make_shared<sim::SimTranscript>();
};

// Every shipped type, chosen on the slow bench.
class SlowInstruments : public SlowBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(SlowInstruments, RunWholeAndStoppedOnceTheTypeEndsAsWithInstantAnswers)
{
    const QString type = QString::fromLatin1(GetParam());
    Choose(type);
    if (HasFatalFailure())
        return;
    ExpectRunsAsWithInstantAnswers(type);
}

// The type the start-up chose, no other chosen since: its set-up went out
// at the start-up, after the source's identity queries, every answer
// 150 ms late (the first `*IDN?` waits 100 ms: its resend gets the answer).
class SlowInstrumentsFromTheStartUp : public SlowBench {};

TEST_F(SlowInstrumentsFromTheStartUp, TheStartUpTypeRunsAsWithInstantAnswers)
{
    const QString type = CurrentTest->PulseType();
    ASSERT_EQ(type.toStdString(), "AC VOLTAGE DIPS");
    MakeTwoStepTest(type);
    ExpectRunsAsWithInstantAnswers(type);
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, SlowInstruments, ::testing::ValuesIn(kShippedTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); });

// A source that answers every query 400 ms late from the start-up on: the
// identity query the start-up sends first waits 100 ms and is sent three
// times in all, and every answer comes after the last of its reads. The
// source is not known, so the list offers the switch's types. Whatever
// type is then chosen, its run is refused, and the refusal names the query
// that went unanswered and that it was at start-up (the type's choice sent
// nothing that went unanswered).
class UnansweredAtStartUp : public SlowInstruments {
protected:
    void SetUp() override
    {
        const testsupport::ScopedUnexpectedBoxesAnswered startUp;
        SlowInstruments::SetUp();
    }
    void PrepareBench() override
    {
        SlowInstruments::PrepareBench();
        Answer(0);
        acSource.SetReplyDelay(400);
    }
    bool LinksOpenAfterStartUp() const override { return false; }
};

TEST_P(UnansweredAtStartUp, TheRunOfAnyTypeIsRefusedNamingTheQueryAndWhen)
{
    SelectType(QString::fromLatin1(GetParam()));
    if (HasFatalFailure())
        return;
    benchtest::MakeShortestTest(QString::fromLatin1(GetParam()));
    const testsupport::ScopedUnexpectedBoxesAnswered refusal;
    cmdGOButton_Click();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
    const QString reason = benchtest::RunEndReason();
    EXPECT_TRUE(reason.startsWith(QLatin1String("The test cannot run: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QLatin1String("The AC source did not answer \"*IDN?\" at start-up.")))
        << reason.toStdString();
}

// Every shipped type on a bench late by a given time, from the start-up on:
// the start-up comes up without a box, and the type's runs end as they do
// with instant answers. Around a read's timeout (100 ms for the source's
// first identity query) an answer comes after one read and before, or
// during, the next send's; up to 300 ms the last of the resends still gets
// it, and no late answer is taken for a later query's.
struct LateBench {
    const char* type;
    int ms;
};

std::string LateBenchName(const ::testing::TestParamInfo<LateBench>& info)
{
    return TypeTestName(info.param.type) + "After" + std::to_string(info.param.ms) + "ms";
}

class LateInstruments : public SlowBench, public ::testing::WithParamInterface<LateBench> {
protected:
    int LateByMs() const override { return GetParam().ms; }
};

TEST_P(LateInstruments, EveryTypeRunsAsWithInstantAnswers)
{
    const QString type = QString::fromLatin1(GetParam().type);
    Choose(type);
    if (HasFatalFailure())
        return;
    ExpectRunsAsWithInstantAnswers(type);
}

std::vector<LateBench> EveryTypeLateBy(const std::vector<int>& latencies)
{
    std::vector<LateBench> cases;
    for (const int ms : latencies)
        for (const char* type : kShippedTypes)
            cases.push_back({type, ms});
    return cases;
}

// Just below, at and just above the first read's timeout, and at the
// longest lateness the resends take.
INSTANTIATE_TEST_SUITE_P(AroundTheTimeouts, LateInstruments,
                         ::testing::ValuesIn(EveryTypeLateBy({90, 100, 110, 120, 200, 300})), LateBenchName);

// The whole range in steps of 10 ms: too long for every run of the suite,
// run on demand (--gtest_also_run_disabled_tests).
std::vector<LateBench> EveryTenMs()
{
    std::vector<int> latencies;
    for (int ms = 0; ms <= 300; ms += 10)
        latencies.push_back(ms);
    return EveryTypeLateBy(latencies);
}

INSTANTIATE_TEST_SUITE_P(DISABLED_EveryTenMs, LateInstruments, ::testing::ValuesIn(EveryTenMs()), LateBenchName);

const char* const kTypesOfTheSwitch[] = {
    "AC VOLTAGE DIPS",
    "AC VOLTAGE DIPS (STANDARD STEP)",
    "AC VOLTAGE SHORT INTERRUPTIONS",
    "AC VOLTAGE DIPS (PHASE TO PHASE)",
};

INSTANTIATE_TEST_SUITE_P(TypesOfTheSwitch, UnansweredAtStartUp, ::testing::ValuesIn(kTypesOfTheSwitch),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); });

} // namespace
