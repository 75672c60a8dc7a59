#include "FaultedSweepBench.h"
#include "InstrumentFreeze.h"
#include "OnShown.h"
#include "tests/support/LoggedMessages.h"

#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QTimer>
#include <QtTest/QTest>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// An instrument lost in a run leaves the operator's stop lines owed. The
// operator's questions after the stop do not hold them: the instrument,
// back while they wait, gets its owed lines at the program's next question
// whether it is back, whether the stop came in the delay between steps or
// while a question of the run to the lost instrument waited for its answer.
// The stop's notice shows while the stop lines still wait for the lost one;
// the operator's time at it comes after them.
namespace {

using namespace sweeptest;

// The types whose runs each instrument drives, one of each kind.
const char* const kTypesOfEachInstrument[] = {"AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS"};

std::string KindName(const char* type)
{
    const QString name = QString::fromLatin1(type);
    if (IsPowerMagnetics(name))
        return "PowerMagnetics";
    return DrivingInstrument(name) == QLatin1String("AC switch") ? "Switch" : "SourceLists";
}

// The stop lines of `type` to its driving instrument, as written down,
// without their questions: what that instrument owes once it lost them.
QList<QByteArray> OwedStopLinesOf(const QString& type)
{
    QList<QByteArray> lines;
    for (const Sent& one : StopLinesOf(type, false))
        if (one.instrument == DrivingInstrument(type) && !one.line.contains('?'))
            lines << one.line;
    return lines;
}

// How long after a question the program asks an instrument that owes lines
// again: its own figure, written down.
constexpr qint64 kOwedLinesAskedAgainMs = 2000;

// Where the stop meets the run.
enum class StopIn { TheDelay, AQuestionToTheLostInstrument };

struct UnderABoxCase {
    const char* type; // its driving instrument is the one lost
    StopIn stopIn;
};

void PrintTo(const UnderABoxCase& c, std::ostream* out)
{
    *out << c.type << ", stopped " << (c.stopIn == StopIn::TheDelay ? "in the delay" : "in a question to the lost one");
}

class OwedLinesUnderABox : public FaultedSweepBench, public ::testing::WithParamInterface<UnderABoxCase> {
protected:
    InstrumentFreeze freeze{*this};
};

TEST_P(OwedLinesUnderABox, TheInstrumentBackWhileTheStopsQuestionWaitsGetsItsOwedLines)
{
    const UnderABoxCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = QString::fromLatin1(c.type);
    const QString lostName = DrivingInstrument(type);
    sim::SimInstrument& lost = Instrument(lostName);
    sim::PtyLink& lostLink = lostName == QLatin1String("AC switch") ? switchLink : sourceLink;
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    // The stop lines the frozen instrument takes and does not confirm.
    const QList<QByteArray> stopLines = OwedStopLinesOf(type);
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    // A frozen instrument's reads are waited out at once; but the run's
    // first question to it, where the stop comes then, is waited for until
    // the stop, served in its wait, ends it.
    bool stopPosted = false;
    WaitOutReadsOf([&](const QString& instrument) {
        if (!freeze.Frozen(Instrument(instrument)))
            return Instrument(instrument).FaultLeftUnanswered() || Instrument(instrument).LostAndSilent();
        if (c.stopIn == StopIn::AQuestionToTheLostInstrument && !stopPosted) {
            stopPosted = true;
            QTimer::singleShot(0, qApp, [] { cmdStopButton_Click(); });
            return false;
        }
        return true;
    });
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;

    bool armed = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (armed || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        armed = true;
        if (c.stopIn == StopIn::TheDelay) {
            freeze.Now(lost);
            QTimer::singleShot(0, [] { cmdStopButton_Click(); });
        } else {
            freeze.AtFirstQuery(lost);
        }
        return true;
    });
    // The stop's first question stays open, as an operator away from the
    // bench leaves it, while the instrument answers again.
    qsizetype linesAtReturn = -1;
    bool owedWhileOpen = false;
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (box.prompt != QLatin1String("Test stopped by User") || linesAtReturn >= 0)
            return;
        EXPECT_TRUE(lostLink.WaitForInputTaken(10000)) << where << ": the lines written never arrived";
        linesAtReturn = lost.Received().size();
        freeze.Release();
        // The program's next question whether the instrument is back comes
        // on its clock.
        clock.Skip(kOwedLinesAskedAgainMs);
        owedWhileOpen = QTest::qWaitFor([&] { return StopAt(lost.Received().mid(linesAtReturn), stopLines) >= 0; },
                                        10000);
    });
    testsupport::LoggedMessages log;
    // The operator's notice shows while the stop lines to the lost
    // instrument still wait: it is there when the log says what came of them.
    std::optional<QString> waitingAtTheOutcome;
    const QString outcomeLine = QStringLiteral("Stop lines to the %1: ").arg(lostName);
    log.SetOnMessage([&](const QString& message) {
        if (!waitingAtTheOutcome && message.startsWith(outcomeLine))
            waitingAtTheOutcome = ui::WaitingBox();
    });
    Go();
    log.SetOnMessage({});
    ASSERT_TRUE(armed) << where << ": the run never came to its delay";
    ASSERT_TRUE(c.stopIn == StopIn::TheDelay || stopPosted) << where << ": the run never asked the lost instrument";
    ASSERT_GE(linesAtReturn, 0) << where << ": the stop asked the operator nothing";
    EXPECT_TRUE(waitingAtTheOutcome.value_or(QString()).endsWith(QLatin1String("Test stopped by User")))
        << where << ": when the log said what came of the stop lines, the box waiting was \""
        << waitingAtTheOutcome.value_or(QStringLiteral("(no such line)")).toStdString() << "\"\n"
        << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(owedWhileOpen) << where << ": the " << lostName.toStdString()
                               << " did not get its stop lines while the stop's question was open:\n"
                               << QList<QByteArray>(lost.Received().mid(linesAtReturn)).join('\n').toStdString()
                               << "\n" << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Owed lines: the lines the %1 owed sent again, confirmed").arg(lostName)))
        << where << "\n" << log.Messages().join('\n').toStdString();
    EXPECT_FALSE(owedlines::AnyOwed()) << where;
}

std::vector<UnderABoxCase> UnderABoxCases()
{
    std::vector<UnderABoxCase> cases;
    for (const char* type : kTypesOfEachInstrument)
        for (const StopIn stopIn : {StopIn::TheDelay, StopIn::AQuestionToTheLostInstrument})
            cases.push_back({type, stopIn});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachInstrument, OwedLinesUnderABox, ::testing::ValuesIn(UnderABoxCases()),
                         [](const ::testing::TestParamInfo<UnderABoxCase>& info) {
                             return KindName(info.param.type) + (info.param.stopIn == StopIn::TheDelay ? "_StopInTheDelay" : "_StopInAQuestion");
                         });


// The program is closed (the client's Quit, the window's close) in the
// delay of a run whose instrument is lost from there on: the close's stop
// lines go into the loss. The instrument is back at a chosen point of the
// close-down: once the close-down has given up asking it to confirm its
// stop lines (the source), or once its limit has passed. It gets its owed
// stop lines before any safe line (the source before its return to the
// front panel), and the program is gone within the close-down's limit and
// one read from the close's request.
enum class CloseBy { Quit, Window };
enum class BackAt { TheStopLinesQuestion, TheLimit };

struct CloseCase {
    const char* type; // its driving instrument is the one lost
    CloseBy by;
    BackAt back;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.type << ", closed by " << (c.by == CloseBy::Quit ? "Quit" : "the window's close") << ", back "
         << (c.back == BackAt::TheStopLinesQuestion ? "after its stop lines' question" : "after the limit");
}

// The close-down's limit: the program's own figure, written down.
constexpr qint64 kCloseDownLimitMs = 8000;
// More lines than the run and the close-down send: lost until let go.
constexpr int kLostForTheClose = 100000;

class ClosedWithAnInstrumentLost : public FaultedSweepBench, public ::testing::WithParamInterface<CloseCase> {
protected:
    void TearDown() override
    {
        acSwitch.LoseMessages(0, 0);
        acSource.LoseMessages(0, 0);
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        FaultedSweepBench::TearDown();
    }
};

TEST_P(ClosedWithAnInstrumentLost, ItsOwedStopLinesComeBeforeAnySafeLineAndTheProgramEndsWithinTheLimit)
{
    const CloseCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = QString::fromLatin1(c.type);
    const QString lostName = DrivingInstrument(type);
    const bool isSource = lostName == QLatin1String("AC source");
    sim::SimInstrument& lost = Instrument(lostName);
    sim::PtyLink& lostLink = isSource ? sourceLink : switchLink;
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    HealBench();
    const QList<QByteArray> stopLines = OwedStopLinesOf(type);
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    const QList<QByteArray> safeLines = {":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE", ":SYST:LOC"};
    // One read of the lost instrument, as its link reads.
    QObject* const transport = automation::CallByName(isSource ? Communications->mACSource().get()
                                                               : Communications->mAcSwitch().get(),
                                                      QStringLiteral("mVisa"), automation::CallType::Get)
                                   .value<QObject*>();
    ASSERT_TRUE(transport) << where;
    const qint64 oneReadMs = qint64(
        automation::CallByName(transport, QStringLiteral("Timeout"), automation::CallType::Get).toDouble());
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;

    Remotecontrol client;
    testsupport::LoggedMessages log;
    // Where the instrument is back: the log line the close-down writes at
    // that point.
    const QString backWhen = c.back == BackAt::TheStopLinesQuestion
        ? QStringLiteral("Close-down: stop lines not confirmed by the %1").arg(lostName)
        : isSource ? QStringLiteral("Close-down: safe line \":SYST:LOC\"")
                   : QStringLiteral("Close-down: safe line \":OUTPUT:POWER ACSOURCE\"");
    qsizetype backFrom = -1;
    log.SetOnMessage([&](const QString& message) {
        if (backFrom >= 0 || !message.startsWith(backWhen))
            return;
        EXPECT_TRUE(lostLink.WaitForInputTaken(10000)) << where;
        backFrom = lost.Received().size();
        lost.LoseMessages(0, 0);
    });
    qint64 requestedAt = -1;
    bool armed = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (armed || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        armed = true;
        lost.LoseMessages(1, kLostForTheClose);
        QTimer::singleShot(0, [&] {
            requestedAt = platform::CurrentClock().NowMilliseconds();
            if (c.by == CloseBy::Quit)
                client.Quit();
            else
                Pulse1->close();
        });
        return true;
    });
    Go();
    ASSERT_TRUE(armed) << where << ": the run never came to its delay";
    const bool gone = QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 30000);
    const qint64 goneAt = platform::CurrentClock().NowMilliseconds();
    log.SetOnMessage({});
    const std::string seen = "\nreceived:\n" + QList<QByteArray>(lost.Received()).join('\n').toStdString() + "\nlog:\n"
        + log.Messages().join('\n').toStdString();
    ASSERT_TRUE(gone) << where << ": the program never closed" << seen;
    ASSERT_GE(requestedAt, 0) << where;
    ASSERT_GE(backFrom, 0) << where << ": the close-down never came to the point of the return" << seen;
    EXPECT_TRUE(lostLink.WaitForInputTaken(10000)) << where;

    // Nothing but its owed stop lines before a safe line.
    const QList<QByteArray> since = lost.Received().mid(backFrom);
    qsizetype firstSafe = -1;
    for (qsizetype i = 0; i < since.size() && firstSafe < 0; ++i)
        if (safeLines.contains(since.at(i)))
            firstSafe = i;
    if (firstSafe >= 0) {
        EXPECT_GE(StopAt(since.mid(0, firstSafe), stopLines), 0)
            << where << ": \"" << since.at(firstSafe).toStdString() << "\" came before the owed stop lines" << seen;
    }
    // The source back in time for its return to the front panel has its
    // output off first.
    if (isSource) {
        EXPECT_TRUE(since.contains(":SYST:LOC")) << where << seen;
        EXPECT_FALSE(acSource.OutputOn()) << where << seen;
    } else {
        EXPECT_GE(StopAt(since, stopLines), 0) << where << seen;
        EXPECT_FALSE(acSwitch.Busy()) << where << seen;
    }
    EXPECT_LE(goneAt - requestedAt, kCloseDownLimitMs + oneReadMs)
        << where << ": the close took " << (goneAt - requestedAt) << " ms from its request" << seen;
}

std::vector<CloseCase> CloseCases()
{
    std::vector<CloseCase> cases;
    for (const char* type : kTypesOfEachInstrument)
        for (const CloseBy by : {CloseBy::Quit, CloseBy::Window})
            for (const BackAt back : {BackAt::TheStopLinesQuestion, BackAt::TheLimit})
                if (back == BackAt::TheLimit || DrivingInstrument(QString::fromLatin1(type)) == QLatin1String("AC source"))
                    cases.push_back({type, by, back});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachInstrument, ClosedWithAnInstrumentLost, ::testing::ValuesIn(CloseCases()),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return KindName(info.param.type) + (info.param.by == CloseBy::Quit ? "_Quit" : "_WindowClose")
                                 + (info.param.back == BackAt::TheStopLinesQuestion ? "_BackAfterTheStopLinesQuestion"
                                                                                    : "_BackAfterTheLimit");
                         });

} // namespace
